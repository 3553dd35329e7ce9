// The state and commands of the ROI edit dialog, apart from its controls: the list of a
// display's shaped ROIs being edited, the point lines of the selected one, and the application
// of the edits to the table on OK. The dialog procedure only moves text between the controls and
// this model.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ProiRecords.h"

inline constexpr int kMaxEditEntries = 100;
inline constexpr int kEditNameRecords = 64; // names mode: record n names ROI number n (id % 100)
inline constexpr int kEditNameLen = 21;     // 20 characters and a terminator
inline constexpr int kEditNameInput = 58;   // characters read from the name field

// One line of the point list: segment label and point. Consecutive lines with the same label
// form one polygon; round shapes use label 0.
struct EditPointLine {
    int label;
    int32_t x;
    int32_t y;
};

struct RoiEditEntry {
    bool changed = false; // set by every point edit and by "New ROI"
    // Made with "New ROI": no ROI of the table stands behind it, whatever its number shows.
    bool created = false;
    int number = 0;       // ProiId of the ROI it was loaded from; for new entries only a label
    int shape = ProiPolygon;
    std::vector<EditPointLine> lines;
    bool named = false;   // names mode: the list line carries a tab and the name
    bool relabelled = false; // "Modify" rewrote the line in the form of a loaded ROI
    std::string name;
    int result = kProiNone; // after OK: handle of the ROI that the entry now stands for
};

// A ROI of the display as the dialog opens.
struct LoadedProi {
    int id;
    int shape;
    std::vector<ProiPoint> points;
    std::vector<int32_t> counts;
};

// What applying the edits needs of the ROI table.
class RoiEditTarget {
public:
    virtual ~RoiEditTarget() = default;
    virtual int DisplayRoiCount() = 0;     // this process's ROIs of the display
    virtual int FindSlotOfId(int id) = 0;  // slot of this process's entry with the id, -1 none
    virtual void DeleteRoi(int handle) = 0;
    // Creates a ROI of the display; the handle, or -1.
    virtual int CreateRoi(int shape, std::span<const ProiPoint> points, std::span<const int32_t> counts) = 0;
};

class RoiEditModel {
public:
    // limits: left = smallest x, top = largest y, right = largest x, bottom = smallest y.
    RoiEditModel(int display, int handle, const ProiRect& limits, bool namesMode);

    // The display's ROIs; names (names mode) holds kEditNameRecords records or is null.
    void Load(const std::vector<LoadedProi>& rois, const char (*names)[kEditNameLen]);

    bool NamesMode() const { return namesMode_; }
    const ProiRect& Limits() const { return limits_; }
    int EntryCount() const { return static_cast<int>(entries_.size()); }
    const RoiEditEntry& Entry(int i) const { return entries_[static_cast<size_t>(i)]; }
    int Selected() const { return selected_; }           // -1 none
    int SelectedPoint() const { return selectedPoint_; } // -1 none
    // Lines of the selected entry (empty when none is selected).
    std::span<const EditPointLine> Lines() const;

    // The text of a ROI list line and of a point list line.
    std::string RoiLine(int i) const;
    static std::string PointLine(const EditPointLine& line);
    // Reads the x and y fields: unsigned numbers, x limited to smallest..largest x, y to
    // smallest..largest y + 1. False when either is not a number.
    bool ReadPoint(const char* xText, const char* yText, int32_t* x, int32_t* y) const;

    // Commands; each returns true when it changed what the lists show.
    bool SelectRoi(int i);
    bool SelectPoint(int j);
    // With no entry selected these first make one as "New ROI" does with the combo's shape.
    bool AddPoint(const char* xText, const char* yText, int comboIndex);
    bool NextSegment(const char* xText, const char* yText, int comboIndex);
    bool InsertPoint(const char* xText, const char* yText);
    bool ChangePoint(const char* xText, const char* yText);
    bool DeletePoint();
    bool DeleteAllPoints();
    // comboIndex: 1 circle, 2 annulus, 3 pie, anything else polygon.
    bool NewRoi(int comboIndex);
    bool ClearRoi();
    bool ClearAll();
    bool Modify(const char* nameText);

    // OK and "Save as...": applies the edits to the table, stores the names (names mode) and
    // returns the handle of the ROI of the selected entry, -1 when none. Then the model is empty.
    int Apply(RoiEditTarget& target, char (*names)[kEditNameLen]);
    // Cancel: the handle passed in; the table and the names stay as they were.
    int Cancel();

    // Points and counts of an entry as a region of its shape: polygons need 3 lines and take
    // each run of equal labels as one polygon closed by a copy of its first point; circles use
    // their first 2 lines, annuli and pies their first 3. False when there are too few lines.
    static bool BuildRegion(const RoiEditEntry& entry, std::vector<ProiPoint>* points,
                            std::vector<int32_t>* counts);

private:
    bool AppendPoint(const char* xText, const char* yText, int comboIndex, bool nextSegment);
    RoiEditEntry* SelectedEntry();
    void Reset();

    int display_;
    int handle_;
    ProiRect limits_;
    bool namesMode_;
    std::vector<RoiEditEntry> entries_;
    std::vector<int> openedIds_; // the display's ROIs as the dialog opened
    int selected_ = -1;
    int selectedPoint_ = -1;
};
