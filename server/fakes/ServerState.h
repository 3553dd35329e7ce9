// The state of the server for tests: one reset that every fixture and fuzz target starts
// from, the set-ups built on it, and the checks of the call log.
#pragma once

#include <string>

#include "EvalPlan.h"
#include "SpectrumSections.h"

// Every record of the server as at program start: the settings records with the built-in
// values of "KORV.INI", the evaluation, run, module and status records, the conditions, the
// shell's, the remote link's and the reader's state, the section table (views dropped: a test that mapped
// sections releases them first, ReleaseSections), the data-file names, the settings-file names,
// the writer's file functions and clock, no library bound; and the fakes' and doubles' answers
// at their defaults, the call log empty. The fakes' own table of named sections stays.
void ResetServerState();

// ResetServerState, but the spectra's sections mapped so far (the section table) and the
// libraries bound so far (a fake data-exchange library) stay, as a running server keeps them:
// for a fixture or fuzz target that maps its sections once and resets between runs.
void ResetServerStateKeepingSections();

// A freshly started server with `devices` modules of model 4 with eight inputs each: every
// base spectrum active in system 1 with range 4096 (its DefData active word matching), sweep
// mode 0xB080, one cycle, default thresholds, no derived spectra. Built on ResetServerState,
// but the libraries bound so far stay; with `keepSections` the mapped sections stay too
// (ResetServerStateKeepingSections), otherwise the table is empty.
void ResetServer(int devices, bool keepSections = false);
// Frees every counts section, the last spectrum first, then closes the fixed sections.
void ReleaseSections();

// The fixed sections of every spectrum in plain memory, without the named-section seam.
struct PlainSections {
    RoiPairs rois[kMaxSpectra];
    double values[kMaxSpectra][SpectrumValue::Count];
    SpectrumTexts texts[kMaxSpectra];
    RoiNames names[kMaxSpectra];
};
// Points every spectrum's ROI, value, text and ROI-name views into `sections` (null: none).
void MapPlainSections(PlainSections* sections);

// Position of the first line of DoubleLog() equal to `line` (-1 when none), and how often it
// is there.
int LogIndex(const std::string& line);
int LogCount(const std::string& line);

// The plan in force, to be filled in place by a single-threaded test before it decodes (a test
// never does this while another thread evaluates).
EvalPlan& TestEvalPlan();
