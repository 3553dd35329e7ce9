// Shaped-ROI lines of a settings file through the real "KORVROI.DLL", loaded by name as the
// server loads it: the library's table then holds the ROIs with the points, segments and ids
// that the lines give, and the spectrum's name slots their names.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ProiLib_win.h"
#include "ServerState.h"
#include "SettingsReader.h"

namespace {

class ProiKeysWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library_ = LoadProi(&api_);
        ASSERT_NE(library_, nullptr) << "KORVROI.DLL not found";
        ASSERT_TRUE(ProiHasFunctions(api_, kServerProiFunctions));
        api_.DeleteAllProis();
        ResetServerState();
        sections_ = std::make_unique<PlainSections>();
        MapPlainSections(sections_.get());
        UseProiLibrary(api_);
    }

    void TearDown() override
    {
        if (api_.DeleteAllProis) api_.DeleteAllProis();
        ForgetProiLibrary();
        MapPlainSections(nullptr);
        if (library_) FreeLibrary(library_);
    }

    void Read(const std::vector<std::string>& lines, int& index)
    {
        for (const std::string& line : lines) ASSERT_EQ(ReadSettingLine(line.c_str(), &index), 0) << line;
    }

    std::vector<ProiEntry*> Rois(int display)
    {
        std::vector<ProiEntry*> entries(kMaxDisplayProis);
        entries.resize(static_cast<size_t>(std::max(api_.GetDspProis(display, entries.data()), 0)));
        return entries;
    }

    static std::vector<int32_t> Points(const ProiEntry& e)
    {
        std::vector<int32_t> xy;
        for (int i = 0; i < e.desc.points; ++i) {
            xy.push_back(e.pointsview[i].x);
            xy.push_back(e.pointsview[i].y);
        }
        return xy;
    }

    HMODULE library_ = nullptr;
    ProiApi api_{};
    std::unique_ptr<PlainSections> sections_;
};

TEST_F(ProiKeysWinTest, ShapedRoiLinesCreateTheLibrarysRois)
{
    int index = 0;
    Read({"[MAP1] map", "range=65536", "active=3", "xdim=256",
          "polyroi=8 ;two", "point=10 10", "point=50 10", "point=30 40", "point=10 10", "nextseg",
          "point=60 60", "point=90 60", "point=75 90", "point=60 60",
          "circleroi=2 ;round", "point=128 128", "point=140 128"},
         index);
    ASSERT_EQ(index, 9);

    const std::vector<ProiEntry*> rois = Rois(9);
    ASSERT_EQ(rois.size(), 2u);
    const ProiEntry& poly = *rois[0];
    EXPECT_EQ(poly.desc.id, 1000);
    EXPECT_EQ(poly.desc.shape, ProiPolygon);
    EXPECT_EQ(poly.desc.segments, 2);
    EXPECT_EQ(Points(poly), (std::vector<int32_t>{10, 10, 50, 10, 30, 40, 10, 10, 60, 60, 90, 60, 75, 90, 60, 60}));
    EXPECT_EQ(poly.countsview[0], 4);
    EXPECT_EQ(poly.countsview[1], 4);
    const ProiEntry& circle = *rois[1];
    EXPECT_EQ(circle.desc.id, 1001);
    EXPECT_EQ(circle.desc.shape, ProiCircle);
    EXPECT_EQ(Points(circle), (std::vector<int32_t>{128, 128, 140, 128}));
    // Inside the circle, outside both triangles.
    EXPECT_EQ(api_.PointInProi(&circle, 130, 128), 1001);
    EXPECT_EQ(api_.PointInProi(&poly, 200, 200), 0);

    EXPECT_STREQ(sections_->names[9].name[kProiNameBase], "two");
    EXPECT_STREQ(sections_->names[9].name[kProiNameBase + 1], "round");
    EXPECT_EQ(gReader.ShapedRoiDraft.shape, 0);
}

// A spectrum without x size has no room for a shaped ROI: the library refuses it, the spectrum
// gets no name, and the points that follow belong to no ROI.
TEST_F(ProiKeysWinTest, ARefusedRoiLeavesTheSpectrumWithoutIt)
{
    int index = 0;
    Read({"[SUM3] sum", "range=4096", "active=5", "circleroi=2 ;none", "point=1 1", "point=3 1", "point=5 5"}, index);
    EXPECT_TRUE(Rois(11).empty());
    EXPECT_STREQ(sections_->names[11].name[kProiNameBase], "");
    EXPECT_EQ(gReader.ShapedRoiDraft.shape, 0);
}

} // namespace
