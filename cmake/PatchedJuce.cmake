# Debian's JUCE 7.0.5 with the patches in cmake/juce-patches applied. The installed files stay as
# Debian ships them: the modules and JUCE's CMake package are copied into the build folder and
# patched there, and find_package (JUCE) loads that copy. juce_add_plugin and every other target
# of this build then compile the patched modules, and so does the Windows cross build, which
# takes JUCE_MODULES_DIR from this configure (cmake/CrossBuildExport.cmake).
#
# The copy is redone only when a patch, this file or the installed JUCE changes, and then only
# the files whose text changed are rewritten: the compiler sees new timestamps on those alone.

set (SYLVARET_JUCE_PATCHES_DIR ${CMAKE_CURRENT_LIST_DIR}/juce-patches)
set (SYLVARET_PATCHED_JUCE_DIR ${CMAKE_BINARY_DIR}/patched-juce)

find_program (SYLVARET_PATCH patch)
if (NOT SYLVARET_PATCH)
    message (FATAL_ERROR "The build patches its copy of JUCE with 'patch' (Debian package patch; scripts/setup.sh installs it)")
endif()

# A package upgrade or removal leaves a stale path in the cache.
if (SYLVARET_INSTALLED_JUCE_DIR AND NOT EXISTS "${SYLVARET_INSTALLED_JUCE_DIR}/JUCEConfig.cmake")
    unset (SYLVARET_INSTALLED_JUCE_DIR CACHE)
endif()

find_path (SYLVARET_INSTALLED_JUCE_DIR JUCEConfig.cmake
    PATHS ${CMAKE_PREFIX_PATH} ${CMAKE_SYSTEM_PREFIX_PATH}
    PATH_SUFFIXES lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-7.0.5 lib/cmake/JUCE-7.0.5 share/cmake/JUCE-7.0.5
    NO_DEFAULT_PATH
    DOC "The installed JUCE 7.0.5 CMake package, which the build copies and patches")

if (NOT SYLVARET_INSTALLED_JUCE_DIR)
    message (FATAL_ERROR "JUCE 7.0.5 is not installed (Debian package juce-modules-source; scripts/setup.sh installs it)")
endif()

# The installed package names its modules folder by absolute path.
file (STRINGS ${SYLVARET_INSTALLED_JUCE_DIR}/JUCEConfig.cmake modulesLine REGEX "^set\\(JUCE_MODULES_DIR \"[^\"]+\"")
string (REGEX REPLACE "^set\\(JUCE_MODULES_DIR \"([^\"]+)\".*$" "\\1" installedModules "${modulesLine}")

if (NOT IS_DIRECTORY "${installedModules}/juce_core")
    message (FATAL_ERROR "No JUCE modules folder named in ${SYLVARET_INSTALLED_JUCE_DIR}/JUCEConfig.cmake")
endif()

file (GLOB jucePatches CONFIGURE_DEPENDS ${SYLVARET_JUCE_PATCHES_DIR}/*.patch)
list (SORT jucePatches)
# An edited patch re-runs the configure on the next build, and so does an upgrade of the installed
# package: dpkg replaces each file by renaming a new one over it, which touches its folder.
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${jucePatches} ${SYLVARET_INSTALLED_JUCE_DIR})

# What the copy is made from. Debian's module files change only with the package, which rewrites
# them: their names, sizes and times tell an upgrade apart without reading 28 MB on every configure.
file (SHA256 ${CMAKE_CURRENT_LIST_FILE} recipe)
set (fingerprint "recipe ${recipe}\ninto ${SYLVARET_PATCHED_JUCE_DIR}\n")

foreach (patchFile IN LISTS jucePatches)
    file (SHA256 ${patchFile} hash)
    get_filename_component (name ${patchFile} NAME)
    string (APPEND fingerprint "patch ${name} ${hash}\n")
endforeach()

file (GLOB packageFiles LIST_DIRECTORIES false RELATIVE ${SYLVARET_INSTALLED_JUCE_DIR} ${SYLVARET_INSTALLED_JUCE_DIR}/*)
file (GLOB_RECURSE moduleFiles LIST_DIRECTORIES false RELATIVE ${installedModules} ${installedModules}/*)
list (SORT packageFiles)
list (SORT moduleFiles)

foreach (file IN LISTS packageFiles)
    file (SHA256 ${SYLVARET_INSTALLED_JUCE_DIR}/${file} hash)
    string (APPEND fingerprint "package ${file} ${hash}\n")
endforeach()

foreach (file IN LISTS moduleFiles)
    file (TIMESTAMP ${installedModules}/${file} time "%s" UTC)
    file (SIZE ${installedModules}/${file} size)
    string (APPEND fingerprint "module ${file} ${size} ${time}\n")
endforeach()

set (stampFile ${SYLVARET_PATCHED_JUCE_DIR}/stamp.txt)
set (previousFingerprint "")
if (EXISTS ${stampFile})
    file (READ ${stampFile} previousFingerprint)
endif()

if (NOT fingerprint STREQUAL previousFingerprint)
    message (STATUS "Patching a copy of JUCE from ${installedModules}")

    # Patched in a fresh copy, so a removed or edited patch never meets an earlier one's changes.
    set (staging ${SYLVARET_PATCHED_JUCE_DIR}/staging)
    file (REMOVE_RECURSE ${staging} ${stampFile})
    file (COPY ${installedModules}/ DESTINATION ${staging}/modules)

    foreach (patchFile IN LISTS jucePatches)
        # No fuzz and no guessing: a patch that does not fit these sources exactly stops the build.
        execute_process (
            COMMAND ${SYLVARET_PATCH} -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch --reject-file=-
                -d ${staging} -i ${patchFile}
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)

        if (NOT result EQUAL 0)
            message (FATAL_ERROR "${patchFile} does not apply to the JUCE in ${installedModules}:\n${output}")
        endif()
    endforeach()

    # Only files whose text differs are written (and so get a new time); the rest keep theirs.
    set (target ${SYLVARET_PATCHED_JUCE_DIR}/modules)
    file (GLOB_RECURSE oldFiles LIST_DIRECTORIES false RELATIVE ${target} ${target}/*)

    foreach (file IN LISTS moduleFiles)
        get_filename_component (folder ${target}/${file} DIRECTORY)
        file (MAKE_DIRECTORY ${folder})
        file (COPY_FILE ${staging}/modules/${file} ${target}/${file} ONLY_IF_DIFFERENT)
    endforeach()

    # Files that the installed JUCE no longer has.
    list (REMOVE_ITEM oldFiles ${moduleFiles})

    if (oldFiles)
        list (TRANSFORM oldFiles PREPEND ${target}/)
        file (REMOVE ${oldFiles})
    endif()

    file (REMOVE_RECURSE ${staging})

    # The package itself, pointed at the copied modules and at its own copied helper files;
    # juceaide stays Debian's.
    set (package ${SYLVARET_PATCHED_JUCE_DIR}/cmake)
    file (REMOVE_RECURSE ${package})
    file (COPY ${SYLVARET_INSTALLED_JUCE_DIR}/ DESTINATION ${package})
    file (GLOB packageScripts ${package}/*.cmake)

    foreach (script IN LISTS packageScripts)
        file (READ ${script} text)
        string (REPLACE "${installedModules}" "${target}" text "${text}")
        string (REPLACE "${SYLVARET_INSTALLED_JUCE_DIR}" "${package}" text "${text}")
        file (WRITE ${script} "${text}")
    endforeach()

    file (READ ${package}/JUCEConfig.cmake text)
    string (FIND "${text}" "${target}" copiedAt)
    string (FIND "${text}" "${installedModules}" installedAt)

    if (copiedAt EQUAL -1 OR NOT installedAt EQUAL -1)
        message (FATAL_ERROR "Could not point ${package}/JUCEConfig.cmake at the patched modules")
    endif()

    file (WRITE ${stampFile} "${fingerprint}")
endif()

# A copy deleted or damaged by hand is made again once its stamp is gone.
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${stampFile})

# JUCE_DIR may still name the installed package from an earlier configure.
unset (JUCE_DIR CACHE)
find_package (JUCE 7.0.5 CONFIG REQUIRED PATHS ${SYLVARET_PATCHED_JUCE_DIR}/cmake NO_DEFAULT_PATH)

if (NOT JUCE_MODULES_DIR STREQUAL "${SYLVARET_PATCHED_JUCE_DIR}/modules")
    message (FATAL_ERROR "JUCE was found at ${JUCE_MODULES_DIR}, not at the patched copy")
endif()
