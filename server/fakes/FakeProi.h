// The shaped-ROI library for tests: CreateProi records its arguments and answers with the
// handle the library would give, (id << 16) | slot with id (display + 1) x 100 + the lowest
// number free on the display, or with a forced result. The ROIs it created live on until
// DeleteDspProis deletes those of their display, and GetDspProis lists them.
#pragma once

#include <cstdint>
#include <vector>

struct FakeProiCall {
    int display;
    int shape;
    int npoints;
    int nsegments;
    std::vector<int32_t> points; // x, y pairs
    std::vector<int32_t> counts; // points per segment
    int channels;
    int xsize;
};

extern std::vector<FakeProiCall> gFakeProiCalls;
// When not 0, CreateProi answers this (e.g. -1 for a failure).
extern int gFakeProiResult;

// A shaped ROI that exists.
struct FakeProiRoi {
    int display;
    int id;
    int shape;
    std::vector<int32_t> points;
    std::vector<int32_t> counts;
    int slot = -1; // its slot in the table; -1: its place in gFakeProis
};
extern std::vector<FakeProiRoi> gFakeProis;
// What OpenNewProi answers (negative: this process cannot read the ROI).
extern int gFakeOpenNewProiResult;

// FindEntry, GetRoi, PointInProi and DeleteProi work on gFakeProis: a circle (shape 4) holds
// the cells within the distance of its rim point from its centre, every other shape the box of
// its points.
// Binds the fake into gProi and forgets earlier calls and ROIs.
void UseFakeProi();
