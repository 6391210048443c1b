#pragma once
// A small synthesiser that makes clips from recipes at start, so there are no audio files to
// ship. The engine has the instruments (sine and triangle oscillators with pitch glides,
// ADSR envelopes, filtered noise, a modulated noise bed, loop joins); content has the recipes.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/audio.h"

namespace pa {

// `{"sounds": {name: recipe}}`. A recipe:
//   "seconds"  length of the canvas;  "peak"  level the clip is normalised to (0..1)
//   "tones": [{"at", "note": n | [from, to] (MIDI, exponential glide), "wave": "sine" | "triangle",
//              "env": [attack, decay, sustain, release], "hold", "gain", "vibrato": [semitones, hz]}]
//   "noise": [{"at", "hold", "env", "gain", "cutoff": [from, to] (Hz, two-pole low-pass), "seed"}]
//   "wind":  {"lfos": [{"base", "depth", "sines": [[period, phase], ...]}],
//             "bands": [{"cutoff", "poles", "gain", "lfos": [index, ...]}]}  one noise source through
//             low-pass bands, each scaled by the product of its LFOs (base + depth * product of sines)
//   "loop":  {"length", "crossfade": seconds} or {"length", "wrap": true}: cut to a seamless loop;
//            without it the clip gets a final low-pass ("lowpass", default 6000 Hz) and a short fade.
// Tones are drawn before noise. A broken recipe is logged and left out. With lengthsOnly every
// clip keeps its length but stays silent and nothing is synthesised: for devices that play nothing.
std::vector<AudioClip> synthesizeSounds(const nlohmann::json& doc, const std::string& source, int sampleRate = 44100,
                                        bool lengthsOnly = false);
std::vector<AudioClip> synthesizeSoundFile(const std::string& path, int sampleRate = 44100, bool lengthsOnly = false);

}  // namespace pa
