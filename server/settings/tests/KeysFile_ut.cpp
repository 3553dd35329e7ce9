// One settings file with sections of every kind, read as the server reads it: every record
// field, ROI list, shaped ROI and condition it sets is checked against a table of expected
// values, and no line of it is taken for a command.
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>

#include "FakeProi.h"
#include "Hardware.h"
#include "ReaderFixture.h"
#include "SettingKeys.h"
#include "SettingsReader.h"
#include "ShellState.h"

namespace {

// Two modules of model 4 with four inputs each, at 100 ps: 8 base spectra, A1 B1 A2 B2 ...
const char kFile[] =
    "showstarts=0\n"
    "iplowbyte=17\n"
    "[KORV A] 1187 FW 3.54 SV 1.235 \n"
    "range=4096\n"
    "periods=2\n"
    "sweepmode=2b080\n"
    "fstchan=2\n"
    "holdafter=0.5\n"
    "streamstatus=2\n"
    "lowpass=1\n"
    "usexadc=0\n"
    "dontcalib=1\n"
    "cal80reg0=1a2\n"
    "calreg0=2a2\n"
    "calreg3=2d5\n"
    "swpreset=1000       \n"
    "prena=15\n"
    "syncout=12345\n"
    "rt_preset=2.5         \n"
    "rt_presetena=1\n"
    "cycles=3\n"
    "sequences=0\n"
    "tagbits=20\n"
    "dac0=3fff\n"
    "vdac1=c92c\n"
    "vdac6=492c\n"
    "dac2v=0.0\n"
    "dac7v=2.0\n"
    "timepreset=60.000      \n"
    "digio=3\n"
    "digval=5\n"
    "fdac=12\n"
    "rxdelay=34\n"
    "autoinc=1 \n"
    "savedata=3 \n"
    "lumfmt=asc\n"
    "sephead=1 \n"
    "fmt=csv\n"
    "smoothpts=7 \n"
    "lastrun=12\n"
    "wndwidth=640\n"
    "wndheight=480\n"
    "wndposx=12\n"
    "wndposy=40\n"
    "sysdef=4\n"
    "[SCALER A]\n"
    "scratemeter=1\n"
    "sclog=a\n"
    "sclogrefresh=3\n"
    "sccontrl=6\n"
    "scarm=3\n"
    "scgatepol=ff\n"
    "scpreset1=4000000000\n"
    "scname1=Start\n"
    "scname2=Stop\n"
    "scoffset3=7\n"
    "scrtime=1500.5\n"
    "sc#03=100 \t; Stop\n"
    "scrmax2=5000      \n"
    "scrbar1=2\n"
    "scwindowx=100\n"
    "scwindowy=120\n"
    "[CHN1]\n"
    "range=4096\n"
    "active=1\n"
    "bitshift=1\n"
    "cftfak=2580100\n"
    "evpreset=1000        \n"
    "roimin=10\n"
    "roimax=4000\n"
    "calfact2=0.001\n"
    "calunit=nsec\n"
    "caluse=3 \n"
    "calch00=0.00\n"
    "calvl00=0.000000\n"
    "calch01=100.00\n"
    "calvl01=8.000000\n"
    "calvl03=24.0\n"
    "calch16=5\n"
    "datname=specA1.csv\n"
    "datname2=specA2.csv\n"
    "REALTIME: 12.5\n"
    "SWEEPS: 1000\n"
    "STARTS: 2000\n"
    "cmline1=Stop A\n"
    "cmline2=first comment\n"
    "; a comment between the keys\n"
    "[KORV B] 2041 FW 3.60 SV 1.235 \n"
    "sweepmode=b080\n"
    "tagbits=3\n"
    "[CHNB1]\n"
    "active=2\n"
    "roi=10 20 ;peakB\n"
    "peak=15.5\n"
    "roi=30 40\n"
    "calch1=7\n"
    "calvl1=0.7\n"
    "[CHNB3]\n"
    "active=0\n"
    "[SUM3] X-sum\n"
    "range=4096\n"
    "active=5\n"
    "param=80018000\n"
    "roi=100 200 ;peakA\n"
    "peak=150\n"
    "roi=300 400 ;peakB\n"
    "cmlin10=ten\n"
    "cmlin11=eleven\n"
    "cmlin12=twelve\n"
    "[MAP1] A1 x A2\n"
    "range=65536\n"
    "active=3\n"
    "param=80018000\n"
    "xdim=256\n"
    "xoffset=3\n"
    "yoffset=4\n"
    "polyroi=4 ;box\n"
    "point=10 10\n"
    "point=100 10\n"
    "nextseg\n"
    "point=100 100\n"
    "point=10 100\n"
    "[MAP2] round map\n"
    "range=1024\n"
    "active=3\n"
    "param=80038002\n"
    "xdim=32\n"
    "circleroi=2 ;round\n"
    "point=16 16\n"
    "point=20 16\n"
    "sntofs0=4\n"
    "condition=1 30005 ;in peak : peakA\n"
    "condition=2 3e80009 ;in box : box\n"
    "condition=10 10000 ;both\n"
    "condition=5 20002 ;low : x\n"
    "lumname=run\n"
    "pushname\n"
    "lumname=other\n"
    "popname\n";

// The 64-bit parameter holds a whole scaler preset such as 0x1ee6b2800. A negative value in a
// signed field would be sign-extended and print sixteen digits.
std::string Hex(uint64_t v)
{
    std::ostringstream out;
    out << "0x" << std::hex << v;
    return out.str();
}

std::string Num(double v)
{
    std::ostringstream out;
    // Seventeen significant digits tell any two different doubles apart, so equal text means an
    // equal value. The price is that 0.2 prints as 0.20000000000000001; rows with such values
    // therefore pass the expected number through Num too, while 2.5 or 0.001 can stand as plain
    // text.
    out << std::setprecision(17) << v;
    return out.str();
}

// Gives the bounds of one ROI as first..end, with spectrum and ROI counted from 0. Pair(1, 0)
// follows a ROI name across sections: B1 first gets 10..20 as peakB, then the roi=300 400 line of
// SUM3 with the same name moves that ROI to 300..400. SUM3 keeps its one ROI, so Pair(11, 1) stays
// 0..0.
std::string Pair(int s, int r)
{
    const RoiPair& p = SectionRois(s).pair[r];
    return std::to_string(p.first) + ".." + std::to_string(p.end);
}

// Puts a whole condition record into one text, so that one comparison covers it. The index counts
// from 0 while the row names count from 1. The flags are read as hexadecimal: condition=10 gives
// 0x10.
std::string Cond(int c)
{
    // The file was written for 4 base spectra (sntofs0=4) and is read with 8, so a reference to a
    // derived spectrum moves by 4: 30005 becomes 0x30009, while 20002 on a base spectrum stays.
    // For the shaped ROI 3e80009 the low half goes from 9 to 13 and the upper half from 1000 to
    // 1400, a hundred per display.
    const ConditionDef& d = ConditionTable[c];
    return Hex(d.flags) + " " + Hex(d.ref) + " '" + d.name + "' '" + d.roiname + "' " + std::to_string(d.compiled);
}

// Flattens one recorded CreateProi call into text. The calls come in the order of the file, so
// call 0 is the polygon of MAP1 and call 1 the circle of MAP2.
std::string Proi(int call)
{
    // Turns a missing call into a readable mismatch instead of a read past the end. The row for
    // call 2 expects this text, which shows that the file made no third shaped ROI.
    if (call >= static_cast<int>(gFakeProiCalls.size())) return "none";
    const FakeProiCall& c = gFakeProiCalls[call];
    std::ostringstream out;
    out << "display " << c.display << " shape " << c.shape << " points " << c.npoints << " segments " << c.nsegments
        << " channels " << c.channels << " xsize " << c.xsize << " counts";
    // One count per segment: polyroi=4 with nextseg after its second point gives 2 2, while the
    // circle without nextseg gives a single 2.
    for (int32_t n : c.counts) out << ' ' << n;
    out << " at";
    for (int32_t v : c.points) out << ' ' << v;
    return out.str();
}

// One row of the table: what is checked, how to read it from the server state, and the text it
// must give. Comparing everything as text lets one table mix numbers, hex words, names and whole
// records.
struct Expected {
    const char* field;
    // Called only after the file is loaded. The table itself is built during static
    // initialization, so a plain value here would hold the state from before the test.
    std::function<std::string()> actual;
    std::string value;
};

// Memory in place of a scaler module's block. Its contents outlast a test, so the test resets it
// before use.
ScalerBlock gBlock;

// Several rows show a value limited or refused: sequences=0 gives 1, tagbits=20 gives 16,
// dac7v=2.0 leaves the threshold alone, and calch16=5 leaves the value at calch + 16 at 0.
// calpoints is the highest index given plus 1, so calvl03 makes it 4 on A1 and calch1 makes it 2
// on B1. The bitshift row joins three hex values without separators, hence 0x10x10x1.
const Expected kExpected[] = {
    // Keys before the module head.
    {"showstarts, forced on a model 4", [] { return Num(gIni.showstarts); }, "1"},
    {"iplowbyte", [] { return Num(gIni.iplowbyte); }, "17"},
    // Module A.
    {"range of A1 (a tail key after the module head)", [] { return Num(gSetting[0].range); }, "4096"},
    {"periods A", [] { return Num(gTav[0].periods); }, "2"},
    {"sweepmode A with inputs 5 to 7 off", [] { return Hex(gTav[0].sweepmode); }, "0x7ab080"},
    {"fstchan A", [] { return Num(gTav[0].fstchan); }, "2"},
    {"caloff of A1 from fstchan", [] { return Num(SectionValue(0, SpectrumValue::caloff)); }, Num(0.1 * 64 * 2)},
    {"holdafter A", [] { return Num(gTav[0].holdafter); }, "0.5"},
    {"streamstatus", [] { return Num(gIni.streamstatus); }, "2"},
    {"lowpass", [] { return Num(gIni.lowpass); }, "1"},
    {"usexadc", [] { return Num(gIni.usexadc); }, "0"},
    {"dontcalib A", [] { return Num(gModuleRecord[0].dontcalib); }, "1"},
    {"cal80reg0 A", [] { return Hex(gModuleRecord[0].Cal80Reg[0]); }, "0x1a2"},
    {"calreg0 A", [] { return Hex(gModuleRecord[0].CalReg[0]); }, "0x2a2"},
    {"calreg3 A", [] { return Hex(gModuleRecord[0].CalReg[3]); }, "0x2d5"},
    {"saved delay sets A", [] { return Hex(gModuleRecord[0].SavedDelaySets); }, "0x3"},
    {"swpreset A", [] { return Num(gTav[0].swpreset); }, "1000"},
    {"prena A", [] { return Hex(gTav[0].prena); }, "0x15"},
    {"syncout A keeps its high half", [] { return Hex(gTav[0].syncout); }, "0xabcd2345"},
    {"rt_preset A", [] { return Num(gModuleRecord[0].RtPreset); }, "2.5"},
    {"rt_preset ticks A", [] { return Num(gModuleRecord[0].RtPresetTicks); }, "781250"},
    {"rt_presetena A", [] { return Num(gModuleRecord[0].RtPresetEna); }, "1"},
    {"cycles A", [] { return Num(gTav[0].cycles); }, "3"},
    {"sequences A at least 1", [] { return Num(gTav[0].sequences); }, "1"},
    {"tagbits A at most 16", [] { return Num(gTav[0].tagbits); }, "16"},
    {"vdac0 A from dac0=3fff", [] { return Hex(gTav[0].vdac[0]); }, "0xddc"},
    {"vdac1 A", [] { return Hex(gTav[0].vdac[1]); }, "0xc92c"},
    {"vdac2 A at 0 V, edge bits kept", [] { return Hex(gTav[0].vdac[2]); }, Hex(0x8000 | VoltToDac(0.0))},
    {"vdac6 A", [] { return Hex(gModuleRecord[0].Thresholds[6]); }, "0x492c"},
    {"vdac7 A unchanged by 2 V", [] { return Hex(gModuleRecord[0].Thresholds[7]); }, "0x92c"},
    {"timepreset A", [] { return Num(gTav[0].timepreset); }, "60"},
    {"digio", [] { return Hex(gTav[0].digio); }, "0x3"},
    {"digval", [] { return Num(gTav[0].digval); }, "5"},
    {"fdac A", [] { return Hex(gTav[0].fdac); }, "0x12"},
    {"rxdelay A", [] { return Hex(gTav[0].rxdelay); }, "0x34"},
    // Data options, run and window.
    {"autoinc", [] { return Num(gDat.autoinc); }, "1"},
    {"savedata", [] { return Hex(gDat.savedata); }, "0x3"},
    {"lumfmt", [] { return Num(gDat.lumfmt); }, "0"},
    {"sephead", [] { return Num(gDat.sephead); }, "1"},
    {"fmt", [] { return Num(gDat.fmt); }, "2"},
    {"smoothpts", [] { return Num(gDat.smoothpts); }, "7"},
    {"lastrun", [] { return Num(gIni.lastrun); }, "12"},
    {"run counter from the last run number read", [] { return Num(gIni.RunCounter); }, "1"},
    {"window", [] { return Num(gShell.wndwidth) + " " + Num(gShell.wndheight) + " " + Num(gShell.wndposx) + " " + Num(gShell.wndposy); }, "640 480 12 40"},
    {"system word", [] { return Hex(gDef.sysdef); }, "0x4"},
    {"system of module B", [] { return Num(gTav[1].sysnum); }, "2"},
    // Scaler A.
    {"scratemeter", [] { return Num(gScSetting[0].scratemeter); }, "1"},
    {"sclog", [] { return Hex(gIni.sclog); }, "0xa"},
    {"sclogrefresh", [] { return Num(gIni.sclogrefresh); }, "3"},
    {"sccontrl", [] { return Hex(gScSetting[0].sccontrl); }, "0x6"},
    {"scarm", [] { return Hex(gScSetting[0].scarm); }, "0x3"},
    {"scgatepol", [] { return Hex(gScSetting[0].scgatepol); }, "0xff"},
    {"scpreset1, high half kept", [] { return Hex(gScSetting[0].scpreset1); }, Hex((1ull << 32) | 4000000000ull)},
    {"scname1", [] { return std::string(gScSetting[0].scname[0]); }, "Start"},
    {"scname2", [] { return std::string(gScSetting[0].scname[1]); }, "Stop"},
    {"scoffset 3 from sc#03", [] { return Num(gScSetting[0].scoffset[2]); }, "100"},
    {"scaler time offset", [] { return Num(gScSetting[0].scoffset[kScRtimeOffset]); }, "1500.5"},
    {"real-time offset of the scaler readout", [] { return Num(gShell.ScalerRtOffset[0]); }, "1500.5"},
    {"scaler block: counter 3 restarts, its offset word", [] { return Num(gBlock.word[2]) + " " + Num(gBlock.word[12]); }, "0 100"},
    {"scaler block: clock and clock offset", [] { return Num(gBlock.word[8]) + " " + Num(gBlock.word[18]); }, "0 1500"},
    {"scrmax2", [] { return Num(gScInfo[0].scrmax[2]); }, "5000"},
    {"scrbar1", [] { return Num(gScInfo[0].scrbar[1]); }, "2"},
    {"scaler window", [] { return Num(gScInfo[0].scwindowx) + " " + Num(gScInfo[0].scwindowy); }, "100 120"},
    // A1.
    {"active A1", [] { return Hex(gSetting[0].active); }, "0x1"},
    {"bitshift A1", [] { return Hex(gSetting[0].bitshift); }, "0x1"},
    {"bitshift copied to A2, A3, A4", [] { return Hex(gSetting[2].bitshift) + Hex(gSetting[4].bitshift) + Hex(gSetting[6].bitshift); }, "0x10x10x1"},
    {"bitshift of B1 and of the eighth slots untouched", [] { return Hex(gSetting[1].bitshift) + Hex(gSetting[14].bitshift); }, "0x00x0"},
    {"calfact A1 from the bin width of shift 1", [] { return Num(SectionValue(0, SpectrumValue::calfact)); }, Num(0.2)},
    {"calfact2 A1", [] { return Num(SectionValue(0, SpectrumValue::calfact2)); }, "0.001"},
    {"cftfak A1", [] { return Hex(gSetting[0].cftfak); }, "0x2580100"},
    {"evpreset A1", [] { return Num(gSetting[0].evpreset); }, "1000"},
    {"preset ROI A1", [] { return Num(gSetting[0].roimin) + ".." + Num(gSetting[0].roimax); }, "10..4000"},
    {"calunit A1", [] { return std::string(SectionText(0).calunit); }, "nsec"},
    {"caluse A1", [] { return Num(gSetting[0].caluse); }, "3"},
    {"calibration points A1", [] { return Num(gSetting[0].calpoints); }, "4"},
    {"calch A1", [] { return Num(SectionValue(0, SpectrumValue::calch)) + " " + Num(SectionValue(0, SpectrumValue::calch + 1)); }, "0 100"},
    {"calvl A1", [] { return Num(SectionValue(0, SpectrumValue::calvl + 1)) + " " + Num(SectionValue(0, SpectrumValue::calvl + 3)); }, "8 24"},
    {"calch16 changes nothing", [] { return Num(SectionValue(0, SpectrumValue::calch + 16)); }, "0"},
    {"datfile A1", [] { return std::string(SectionText(0).datfile); }, "specA1.csv"},
    {"datfile A2", [] { return std::string(SectionText(2).datfile); }, "specA2.csv"},
    {"current data name", [] { return std::string(gDat.datname); }, "specA1.csv"},
    {"real time A1", [] { return Num(gStatus[0].realtime) + " " + Num(SectionValue(0, SpectrumValue::realtime)); }, "12.5 12.5"},
    {"real time of the run control A", [] { return Num(gRun.AccumRealTime[0]); }, "12.5"},
    {"sweeps A", [] { return Num(gStatus[0].sweeps) + " " + Num(SectionValue(0, SpectrumValue::sweeps)) + " " + Num(gRun.SweepBase[0]); }, "1000 1000 1000"},
    {"starts A", [] { return Num(gStatus[0].starts) + " " + Num(SectionValue(0, SpectrumValue::starts)); }, "2000 2000"},
    {"name A1", [] { return std::string(SectionText(0).cmline[1]); }, "Stop A"},
    {"comment A1", [] { return std::string(SectionText(0).cmline[2]); }, "first comment"},
    // Module B, B1, B3.
    {"sweepmode B, input 3 off by its active=0", [] { return Hex(gTav[1].sweepmode); }, "0x7cb080"},
    {"tagbits B", [] { return Num(gTav[1].tagbits); }, "3"},
    {"tagbits of A unchanged by B's section", [] { return Num(gTav[0].tagbits); }, "16"},
    {"active B1, B3", [] { return Hex(gSetting[1].active) + " " + Hex(gSetting[5].active); }, "0x2 0x0"},
    {"ROI count B1", [] { return Num(gSetting[1].roicount); }, "2"},
    {"ROI 1 of B1, moved by the later peakB", [] { return Pair(1, 0); }, "300..400"},
    {"ROI 2 of B1", [] { return Pair(1, 1); }, "30..40"},
    {"ROI names B1", [] { return std::string(SectionNames(1).name[0]) + "|" + SectionNames(1).name[1]; }, "peakB|"},
    {"peak of ROI 1 of B1", [] { return Num(SectionValue(1, SpectrumValue::peak)); }, "15.5"},
    {"one-digit calibration keys of B1", [] { return Num(SectionValue(1, SpectrumValue::calch + 1)) + " " + Num(SectionValue(1, SpectrumValue::calvl + 1)) + " " + Num(gSetting[1].calpoints); }, "7 " + Num(0.7) + " 2"},
    // SUM3.
    {"spectra in use up to SUM3", [] { return Num(gDef.nused); }, "12"},
    {"name SUM3", [] { return std::string(SectionText(11).cmline[1]); }, "X-sum"},
    {"SUM3 range, active, param", [] { return Num(gSetting[11].range) + " " + Hex(gSetting[11].active) + " " + Hex(gSetting[11].param); }, "4096 0x5 0x80018000"},
    {"ROIs of SUM3", [] { return Num(gSetting[11].roicount) + " " + Pair(11, 0) + " " + SectionNames(11).name[0]; }, "1 100..200 peakA"},
    {"nothing added for the moved ROI", [] { return Pair(11, 1); }, "0..0"},
    {"peak of SUM3", [] { return Num(SectionValue(11, SpectrumValue::peak)); }, "150"},
    {"comment lines 10 to 12 of SUM3", [] { const SpectrumTexts& t = SectionText(11); return std::string(t.cmline[10]) + "|" + t.cmlin11 + "|" + t.cmlin12; }, "ten|eleven|twelve"},
    // MAP1, MAP2 and their shaped ROIs.
    {"MAP1 layout", [] { const SettingData& d = gSetting[9]; return Num(d.range) + " " + Hex(d.active) + " " + Hex(d.param) + " " + Num(d.xdim) + " " + Num(d.xoffset) + " " + Num(d.yoffset); }, "65536 0x3 0x80018000 256 3 4"},
    {"shaped ROI of MAP1", [] { return Proi(0); }, "display 9 shape 3 points 4 segments 2 channels 65536 xsize 256 counts 2 2 at 10 10 100 10 100 100 10 100"},
    {"shaped ROI name of MAP1", [] { return std::string(SectionNames(9).name[kProiNameBase]); }, "box"},
    {"MAP2 layout", [] { const SettingData& d = gSetting[10]; return Num(d.range) + " " + Hex(d.param) + " " + Num(d.xdim); }, "1024 0x80038002 32"},
    {"shaped ROI of MAP2", [] { return Proi(1); }, "display 10 shape 4 points 2 segments 1 channels 1024 xsize 32 counts 2 at 16 16 20 16"},
    {"shaped ROI name of MAP2", [] { return std::string(SectionNames(10).name[kProiNameBase]); }, "round"},
    {"no further shaped ROI", [] { return Proi(2); }, "none"},
    // Conditions, written for 4 base spectra and read with 8.
    {"sntofs0", [] { return Num(gReader.sntofs0); }, "4"},
    {"condition count", [] { return Num(ConditionCount); }, "4"},
    {"condition 1 on a derived spectrum moves by 4", [] { return Cond(0); }, "0x1 0x30009 'in peak' 'peakA' -1"},
    {"condition 2, shaped ROI id moves by 400", [] { return Cond(1); }, Hex(2) + " " + Hex((1400u << 16) | 13) + " 'in box' 'box' -1"},
    {"condition 3, a combination", [] { return Cond(2); }, "0x10 0x10000 'both' '' -1"},
    {"condition 4 on a base spectrum", [] { return Cond(3); }, "0x5 0x20002 'low' 'x' -1"},
    // The LUM name around pushname and popname.
    {"LUM name", [] { return std::string(gDat.lumname); }, "run"},
};

class KeysFileTest : public ReaderTest {
protected:
    void TearDown() override
    {
        // This pointer and the CreateProi function are global and outlast the test. Left set, they
        // could make a later test write into gBlock or record its shaped ROIs in gFakeProiCalls.
        gShell.ScalerBlocks[0] = nullptr;
        gProi = ProiLibApi{};
        ReaderTest::TearDown();
    }
};

// With 8 base spectra the section number is added to 8, so MAP1, MAP2 and SUM3 are spectra 9, 10
// and 11, and nused ends at 12. Inputs alternate between the modules: CHN1 and CHNB1 are spectra 0
// and 1, and CHNB3 is spectrum 5, from 1 + 2 * 2.
TEST_F(KeysFileTest, ASettingsFileOfEverySectionKind)
{
    // Both modules have four inputs, which shows in sweepmode: 2b080 of module A ends as 0x7ab080,
    // with 0x780000 added. Module B gets one bit more, 0x40000, from active=0 in CHNB3.
    UseModules(2, {4, 4});
    for (int m = 0; m < 2; ++m) {
        // Model 4 is what turns the file's showstarts=0 into 1, so it has to be set before the
        // load.
        gModuleRecord[m].ModelType = 4;
        gModule[m].PllValue = FreqToPllValue(1e10);
        // Clock and speed code decide the time calibration. At 0.1 nsec and code 6, fstchan=2
        // gives caloff 0.1 * 64 * 2 = 12.8, and bitshift=1 gives a bin of 0.1 * 2 = 0.2.
        gModule[m].speed = 6;
    }
    // From here the state gets values that the file must keep or replace in part. syncout=12345 is
    // hexadecimal and only its low 16 bits count, so 0xABCD0000 becomes 0xabcd2345.
    gTav[0].syncout = 0xABCD0000;
    // dac2v=0.0 sets the level but not the edge, so the top bit of 0x892C has to survive next to
    // VoltToDac(0.0).
    gTav[0].vdac[2] = 0x892C;
    gModuleRecord[0].Thresholds[7] = 0x92C;
    // A bit above the low 32 shows that scpreset1=4000000000 replaces the low half only. That
    // number is also too large for a signed 32-bit integer.
    gScSetting[0].scpreset1 = 1ull << 32;
    gShell.ScalerModuleCount = 1;
    gBlock = ScalerBlock{};
    // Nonzero counts make the restart visible: sc#03=100 must set word 2 back to 0 and put 100 in
    // word 12, ten words on. scrtime=1500.5 does the same for words 8 and 18, where the fraction
    // is cut to 1500. The sc#03 line also overrides the earlier scoffset3=7.
    gBlock.word[2] = 55;
    gBlock.word[8] = 77;
    gShell.ScalerBlocks[0] = &gBlock;
    // Must be gone afterwards: lumname=run replaces it, pushname saves run, lumname=other changes
    // it, and popname brings run back.
    std::strcpy(gDat.lumname, "TEST");
    std::strcpy(SectionText(0).datfile, "specA1.asc");
    // The inputs' built-in unit: their clock's time calibration until the file gives another.
    for (int s = 0; s < 8; ++s) std::strcpy(SectionText(s).calunit, "nsec");
    // Also clears calls recorded by earlier tests, so that Proi(0) is the first shaped ROI of this
    // file.
    UseFakeProi();

    // ASSERT, because after a failed load the rows below would mostly report the state set up
    // above.
    ASSERT_EQ(LoadSettingsFile(WriteFile("every.set", kFile).c_str(), 0), 0);

    for (const Expected& e : kExpected) EXPECT_EQ(e.actual(), e.value) << e.field;
    // A line taken for a command would show in the log as ExecCmd. The comment line and the blanks
    // after some values must not cause that either.
    EXPECT_EQ(CountLogged("ExecCmd"), 0) << "every line of the file is a setting";
    EXPECT_EQ(DigPortWrites(), 0) << "a settings file read at start-up writes no outputs";
}

} // namespace
