#pragma once

#include "engine/EngineConstants.h"

// One band's values for one host block; the first 31 fields follow the band parameter
// suffix order, so the processor can fill them column by column.
struct BandParams
{
    bool on = false;
    int type = 0;
    float freq = 1000.0f;
    float gain = 0.0f;
    float q = 0.7f;
    int slope = 1;
    int place = 0;
    int target = 0;
    float dyn = 0.0f;
    float thr = -24.0f;
    float att = 10.0f;
    float rel = 120.0f;
    bool sc = false;
    float harm = 0.0f;
    int character = 0; // "char"
    float mot = 0.0f;
    int track = 0;
    int kind = 0;
    int hmode = 0;
    float sus = 0.0f;
    bool byp = false;
    int tmode = 0;
    float tatk = 0.0f;
    float tdec = 0.0f;
    float haas = 0.0f;
    int dtime = 0;
    float dfb = 0.0f;
    bool dpp = false;
    float rsize = 0.0f;
    float rdamp = 0.0f;
    float rpre = 0.0f;

    bool ownPattern = false;
    float steps[numSteps]{};
};

// The plain per-block parameter snapshot the processor hands to the engine.
struct EngineParams
{
    BandParams bands[numBands];

    float out = 0.0f;
    float mix = 1.0f;
    bool autoGain = false;
    bool delta = false;
    bool resoOn = false;
    bool resoListen = false;
    float resoDepth = 0.0f;
    float resoSharp = 0.0f;
    float resoSelect = 0.0f;
    float resoLo = 20.0f;
    float resoHi = 20000.0f;
    float resoAtt = 0.0f;
    float resoRel = 0.0f;
    float resoLift = 0.0f;
    bool layerOn = false;
    bool layerSolo = false;
    float layerDb = 0.0f;
    float layerLow = 20.0f;
    float layerHigh = 20000.0f;
    float layerWidth = 1.0f;
    float layerPunch = 0.0f;
    bool pfOn = false;
    float pfAmount = 0.0f;
    float pfH[5]{}; // "pfH2" .. "pfH6"
    float pfLow = 20.0f;
    float pfHigh = 20000.0f;
    int motRate = 0;
    float motSmooth = 0.0f;

    float steps[numSteps]{};
    int soloBand = -1;
};

// Host transport facts for one block; the defaults are what a host that gives nothing means.
struct TransportInfo
{
    bool isPlaying = false;
    double ppqPosition = 0.0;
    double bpm = 120.0;
};
