-- Runs one phase of the Ardour test inside ardour7-lua: opens (or creates) a session, then
-- carries out the steps given on the command line, in order.
--
--   ardour7-lua steps.lua OUT_DIR SESSION_DIR SESSION_NAME create|load BLOCK_SIZE STEP...
--
-- Steps, each one argument:
--   track=NAME             later steps work on this track
--   new-track=NAME         adds a stereo audio track and works on it
--   add                    inserts SYLVARET (VST3) as the track's first plug-in
--   program=LABEL          loads a factory program through Ardour's preset interface
--   set=PARAMETER=VALUE    sets a parameter (by its name, normalised 0..1) through its control
--   wait=SECONDS           lets the plug-in's own threads and timers run, and the engine run as much audio
--   dump=NAME              writes every parameter value to OUT_DIR/NAME.params
--   host-program=NAME      writes what Ardour takes as the current program to OUT_DIR/NAME.program
--   latency=NAME           writes the plug-in's reported latency to OUT_DIR/NAME.latency
--   export=NAME            exports the session range to OUT_DIR/NAME.wav
--   save-preset=LABEL      saves the plug-in's state as a user preset (.vstpreset)
--   load-preset=LABEL      loads a preset found by its label (user preset or program)
--   save                   saves the session
--   snapshot=NAME          saves the session's current state as snapshot NAME, staying on the current one
--   close                  closes the session
--
-- OUT_DIR/progress gets a line as each step starts and ends, written through at once, so the
-- driver can tell where a run that it had to kill was stuck.

local out_dir, session_dir, session_name, mode, block_size = arg[1], arg[2], arg[3], arg[4], tonumber(arg[5])
local EXPORT_PRESET = "5e1f7a2c-6b3d-4c8e-9a41-2f0d8b7c6e15"
local PLUGIN_NAME = "SYLVARET"

local function note(line)
    local f = assert(io.open(out_dir .. "/progress", "a"))
    f:write(line, "\n")
    f:close()
end

local function write_file(name, text)
    local f = assert(io.open(out_dir .. "/" .. name, "w"))
    f:write(text)
    f:close()
end

local function now()
    return ARDOUR.LuaAPI.monotonic_time() / 1e6
end

ARDOUR.config():set_hide_dummy_backend(false)
assert(AudioEngine:set_backend("None (Dummy)", "Unit-Test", ""), "no Dummy backend")
-- Set before the engine starts, so the session and the plug-in see this size from the start.
assert(AudioEngine:set_buffer_size(block_size) == 0, "buffer size refused")

note("start 0 open")
if mode == "create" then
    assert(create_session(session_dir, session_name, 48000), "could not create the session")
else
    assert(load_session(session_dir, session_name), "could not load the session")
end
note(string.format("done 0 open rate=%d block=%d", Session:nominal_sample_rate(), Session:get_block_size()))

local track = nil

local function current_insert()
    assert(track, "no track chosen")
    local proc = track:nth_plugin(0)
    assert(not proc:isnil(), "no plug-in on " .. track:name())
    return proc, proc:to_insert(), proc:to_insert():plugin(0)
end

local function parameter_index(plug, label)
    for i = 0, plug:parameter_count() - 1 do
        if plug:parameter_label(i) == label then
            return i
        end
    end
    error("no parameter named '" .. label .. "'")
end

local function preset_line(rec)
    return string.format("%s\t%s\t%s\t%s\n", rec.uri, rec.label, tostring(rec.valid), tostring(rec.user))
end

local actions = {}

function actions.track(name)
    track = Session:route_by_name(name)
    assert(not track:isnil(), "no track " .. name)
end

actions["new-track"] = function(name)
    local list = Session:new_audio_track(2, 2, nil, 1, name, -1, ARDOUR.TrackMode.Normal, true)
    assert(list:size() == 1, "could not add track " .. name)
    track = list:front()
end

function actions.add()
    assert(track, "no track chosen")
    local proc = ARDOUR.LuaAPI.new_plugin(Session, PLUGIN_NAME, ARDOUR.PluginType.VST3, "")
    -- Ardour crashes when a nil processor is added, and gives nil for a plug-in it never scanned.
    assert(not proc:isnil(), PLUGIN_NAME .. " is unknown to Ardour (VST3 cache)")
    assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "could not insert " .. PLUGIN_NAME)
end

function actions.program(label)
    local _, _, plug = current_insert()
    local rec = plug:preset_by_label(label)
    assert(rec, "no program named '" .. label .. "'")
    assert(not rec.user, "'" .. label .. "' is a user preset, not a program")
    assert(plug:load_preset(rec), "loading program '" .. label .. "' failed")
end

function actions.set(assignment)
    local name, value = assignment:match("^(.-)=([-%d.]+)$")
    assert(name, "set wants PARAMETER=VALUE, got " .. assignment)
    local proc, _, plug = current_insert()
    assert(ARDOUR.LuaAPI.set_processor_param(proc, parameter_index(plug, name), tonumber(value)),
           "Ardour refused " .. assignment)
end

-- Waits the time and also until the engine has run that much audio: on a loaded machine the
-- Dummy backend falls behind the clock, and what the plug-in settles to before an export
-- depends on how much it has processed, not on how long the test slept.
function actions.wait(seconds)
    local duration = tonumber(seconds)
    local wanted = AudioEngine:processed_samples() + duration * Session:nominal_sample_rate()
    local started = now()
    sleep(duration)
    while AudioEngine:processed_samples() < wanted and now() - started < 10 * duration do
        sleep(0.05)
    end
end

function actions.dump(name)
    local proc, insert, plug = current_insert()
    local lines = {}
    for i = 0, plug:parameter_count() - 1 do
        if plug:parameter_is_input(i) and plug:parameter_is_control(i) then
            -- What the plug-in reported last, and what Ardour's control (the mixer's knob) shows.
            local ctrl = proc:to_automatable():automation_control(
                Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, i), false)
            local shown = ctrl:isnil() and "" or string.format("%.9g", ctrl:get_value())
            local reported = ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, false)
            lines[#lines + 1] = string.format("%d\t%s\t%.9g\t%s\n", i, plug:parameter_label(i), reported, shown)
        end
    end
    write_file(name .. ".params", table.concat(lines))
end

actions["host-program"] = function(name)
    local _, _, plug = current_insert()
    write_file(name .. ".program", preset_line(plug:last_preset()))
end

function actions.latency(name)
    local _, insert = current_insert()
    write_file(name .. ".latency", string.format("%d\n", insert:signal_latency()))
end

function actions.export(name)
    local function run()
        local e = Session:simple_export()
        assert(e:set_preset(EXPORT_PRESET), "export preset " .. EXPORT_PRESET .. " not found")
        e:set_folder(out_dir)
        e:set_name(name)
        return e:run_export()
    end
    local ok = run()
    -- The exporter refers to the session: it must be collected now, not after the session is gone.
    collectgarbage()
    assert(ok, "export " .. name .. " failed")
end

actions["save-preset"] = function(label)
    local _, _, plug = current_insert()
    local rec = plug:save_preset(label)
    assert(rec.uri ~= "", "saving preset '" .. label .. "' failed")
    write_file(label .. ".saved", preset_line(rec))
end

actions["load-preset"] = function(label)
    local _, _, plug = current_insert()
    local rec = plug:preset_by_label(label)
    assert(rec, "no preset named '" .. label .. "'")
    assert(plug:load_preset(rec), "loading preset '" .. label .. "' failed")
end

function actions.save()
    assert(Session:save_state("", false, false, false, false, false) == 0, "saving the session failed")
end

function actions.snapshot(name)
    assert(Session:save_state(name, false, false, false, false, false) == 0, "saving snapshot " .. name .. " failed")
end

function actions.close()
    -- Lua's references to routes and plug-ins must die before the session does (see export).
    track = nil
    collectgarbage()
    collectgarbage()
    Session:close()
end

for i = 6, #arg do
    local step = arg[i]
    local name, value = step:match("^([%w-]+)=(.*)$")
    name = name or step
    local action = actions[name]
    assert(action, "unknown step " .. step)
    note(string.format("start %d %s", i - 5, step))
    local t0 = now()
    local ok, err = pcall(action, value)
    if not ok then
        note(string.format("fail %d %s %s", i - 5, step, tostring(err)))
        error(err)
    end
    note(string.format("done %d %s %.2fs", i - 5, step, now() - t0))
end
note("finished")
