/*
 * Carries out the calls of a USB3 device library on simulated modules. Configure makes the modules
 * from a text, so it comes before Open, which fills the caller's device table and gives the index
 * list its start. Register and bulk calls turn the caller's index into a physical one with
 * Resolve, take that device's lock, let SyncIn bring in the control block's settings, do their
 * work and publish the counters through SyncOut. The bus lock guards the index list, the open
 * flags and the configuration; where both locks are held, it is taken before the device's lock.
 */
#include "SimBus.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace ferrox {
namespace {

// The control block holds plain integers. An atomic view for the single access keeps a load or
// store from being torn without changing the block's layout.
template <typename T>
std::atomic_ref<T> Ref(T& field) { return std::atomic_ref<T>(field); }

// The table is raw caller memory, so the value is copied out bytewise instead of read through a
// cast pointer, which would need alignment.
uint32_t GetU32(const void* table, size_t at)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(table) + at, 4);
    return v;
}

void PutU32(void* table, size_t at, uint32_t v) { std::memcpy(static_cast<uint8_t*>(table) + at, &v, 4); }

// The search for the terminator is bounded, so a name that fills its whole field without one still
// ends at the field's edge.
std::string FpgaName(const void* table)
{
    const char* p = static_cast<const char*>(table) + kTableFpgaName;
    return std::string(p, strnlen(p, kTableFpgaNameSize));
}

// Count starts at 1 for the first call: n = 3 hits calls 3, 6 and 9, and n = 0 turns the schedule
// off. A count of 0 would hit too, so callers raise it first.
bool Every(int n, uint64_t count) { return n > 0 && count % uint64_t(n) == 0; }

} // namespace

SimBus::SimBus(SimClock clock, FerroxControlBlock* control) : clock_(std::move(clock)), control_(control) {}

// Takes no lock, so other calls must have ended by now.
SimBus::~SimBus()
{
    for (auto& d : dev_)
        if (d && d->IsOpen()) d->Close();
}

bool SimBus::AnyOpen()
{
    std::lock_guard<std::mutex> g(busLock_);
    for (auto& d : dev_)
        if (d && d->IsOpen()) return true;
    return false;
}

bool SimBus::Configure(const std::string& text)
{
    std::lock_guard<std::mutex> g(busLock_);
    for (auto& d : dev_)
        if (d && d->IsOpen()) return false;
    // The same text again keeps the modules and their state. The flag lets the very first text
    // through, whatever it holds.
    if (configured_ && text == text_) return true;
    text_ = text;
    configured_ = true;
    cfg_ = ParseSimConfig(text);
    // Indexes beyond the configured count get no module. A fresh Wire also starts the counters
    // behind the "every n" errors from 0 again.
    for (int d = 0; d < kMaxDevices; ++d) {
        dev_[d] = d < cfg_.devices ? std::make_unique<SimModule>(cfg_.dev[d], d) : nullptr;
        wire_[d] = Wire{};
    }
    logical_.clear();
    Ref(control_->Magic).store(kFerroxControlMagic);
    control_->Version = kFerroxControlVersion;
    control_->Size = sizeof(FerroxControlBlock);
    Ref(control_->Devices).store(static_cast<uint32_t>(cfg_.devices));
    Ref(control_->ConfigErrors).store(static_cast<uint32_t>(cfg_.errors.size()));
    // Counts texts put in force; a repeated or refused text has returned above.
    Ref(control_->ConfigLoads).fetch_add(1);
    for (int d = 0; d < kFerroxControlModules; ++d) {
        Ref(control_->Module[d].Present).store(dev_[d] ? 1u : 0u);
        Ref(control_->Module[d].Opened).store(0u);
    }
    return true;
}

// Takes the bus lock itself, so a caller must not hold it. Returns -1 for an index out of range or
// a device that is not open.
int SimBus::Resolve(int module, const void* table)
{
    std::lock_guard<std::mutex> g(busLock_);
    if (!table || module < 0 || module >= kMaxDevices) return -1;
    // A caller that drops a device (it closes it and lowers the count in its table) moves the
    // devices behind it down one index; follow it when the count says so.
    uint32_t count = GetU32(table, kTableCount);
    // With devices 0, 1, 2 listed, device 1 closed and the count lowered to 2, the list becomes 0,
    // 2, and index 1 now means physical device 2. Open devices stay listed even if the count is
    // below their number.
    while (logical_.size() > count) {
        auto closed = std::find_if(logical_.begin(), logical_.end(), [&](int d) { return !dev_[d]->IsOpen(); });
        if (closed == logical_.end()) break;
        logical_.erase(closed);
    }
    if (size_t(module) >= logical_.size()) return -1;
    int d = logical_[size_t(module)];
    return dev_[d] && dev_[d]->IsOpen() ? d : -1;
}

// Uses up one of the requests counted in the field. A failed exchange reloads v, so two takers
// cannot get the same request and the field does not drop below 0: from 2 it gives true, true,
// false.
bool SimBus::TakeOne(uint32_t* field)
{
    std::atomic_ref<uint32_t> r(*field);
    uint32_t v = r.load();
    while (v > 0)
        if (r.compare_exchange_weak(v, v - 1)) return true;
    return false;
}

// Needs the device's lock held and a module at d.
void SimBus::SyncIn(int d)
{
    FerroxModuleControl& c = control_->Module[d];
    SimInputs in;
    in.goActive = Ref(c.GoActive).load() != 0;
    in.pin13 = Ref(c.Pin13).load() != 0;
    in.digInputs = static_cast<uint8_t>(Ref(c.DigInputs).load());
    in.paused = Ref(c.Paused).load() != 0;
    dev_[d]->SetInputs(in);
    // The number is read before the rate, so a requester that stores the rate first and then
    // raises RateSeq gets at least that rate. What is stored as seen is the number read here; one
    // raised meanwhile still differs and is served by the next call.
    uint32_t seq = Ref(c.RateSeq).load();
    if (seq != Ref(c.RateSeqSeen).load()) {
        dev_[d]->SetRate(Ref(c.RateRequest).load());
        Ref(c.RateSeqSeen).store(seq);
    }
    if (TakeOne(&c.InjectFifoFull)) dev_[d]->InjectFifoFull();
}

// Overwrites the published values with the module's present ones. It runs at the end of a call,
// error returns included, so that a watcher sees the call's effect.
void SimBus::SyncOut(int d)
{
    FerroxModuleControl& c = control_->Module[d];
    const SimModule& m = *dev_[d];
    const SimStats& s = m.Stats();
    Ref(c.Opened).store(m.IsOpen() ? 1u : 0u);
    Ref(c.Running).store(m.Running() ? 1u : 0u);
    Ref(c.Sweeps).store(s.sweeps);
    Ref(c.Events).store(s.events);
    Ref(c.WordsStored).store(s.wordsStored);
    Ref(c.WordsDropped).store(s.wordsDropped);
    Ref(c.BytesRead).store(s.bytesRead);
    Ref(c.FifoBytes).store(m.FifoBytes());
    Ref(c.RegisterWrites).store(wire_[d].writes);
    Ref(c.RegisterReads).store(wire_[d].answers);
    Ref(c.BulkReads).store(wire_[d].bulks);
    Ref(c.PresetStops).store(s.presetStops);
    Ref(c.WordsGenerated).store(s.wordsStored + s.wordsDropped);
    Ref(c.WordsRead).store(s.wordsRead);
    Ref(c.SweepsAhead).store(s.sweepsAhead);
}

// Writes to different devices hold different locks, so the entry number is drawn atomically. Entry
// n goes to slot n % kFerroxWriteLogSize and replaces an older one. Seq is 0 while the entry is
// being filled and n + 1 when it is complete, so even the first entry ends with a nonzero number.
void SimBus::LogWrite(int module, uint16_t reg, uint16_t value)
{
    uint32_t n = Ref(control_->WriteLogNext).fetch_add(1);
    FerroxWriteLogEntry& e = control_->WriteLog[n % kFerroxWriteLogSize];
    Ref(e.Seq).store(0);
    e.Module = static_cast<uint16_t>(module);
    e.Reg = reg;
    e.Value = value;
    Ref(e.Seq).store(n + 1, std::memory_order_release);
}

intptr_t SimBus::Open(int module, void* table)
{
    if (!table || module < 0 || module >= kMaxDevices) return kStatusNoDevice;
    std::lock_guard<std::mutex> g(busLock_);
    bool anyOpen = false;
    for (auto& d : dev_)
        if (d && d->IsOpen()) anyOpen = true;
    // With no device open the indexes return to physical order, which undoes the removals made by
    // Resolve.
    if (!anyOpen) {
        logical_.clear();
        for (int d = 0; d < cfg_.devices; ++d) logical_.push_back(d);
    }
    if (size_t(module) >= logical_.size()) return kStatusNoDevice;
    int d = logical_[size_t(module)];
    SimModule& m = *dev_[d];
    const DeviceConfig& c = m.Config();
    // Comes before the module and the table are touched, so a refused open leaves both as they
    // were.
    if (c.openError) return c.openError;
    std::string fpga = FpgaName(table);
    if (c.requireFpgaFile) {
        std::error_code ec;
        if (fpga.empty() || !std::filesystem::exists(fpga, ec)) return -2;
    }
    {
        std::lock_guard<std::mutex> ml(lock_[d]);
        // A module already open is not opened again, but a read request still unanswered is
        // dropped.
        if (!m.IsOpen()) m.Open(clock_.now(), fpga);
        wire_[d].pending = false;
        SyncOut(d);
    }
    PutU32(table, kTableCount, GetU32(table, kTableCount) + 1);
    // The record sits at the caller's index (index 1 at byte 64 + 36 = 100), while its last word
    // holds the physical index, which can differ once devices have been dropped.
    size_t rec = kTableDevices + kTableDeviceSize * size_t(module);
    PutU32(table, rec + 0, c.caps);
    PutU32(table, rec + 4, c.caps2);
    PutU32(table, rec + 8, c.options);
    PutU32(table, rec + 12, c.minTransfer);
    PutU32(table, rec + 16, c.board);
    PutU32(table, rec + 20, static_cast<uint32_t>(c.model));
    PutU32(table, rec + 24, c.devWord24);
    PutU32(table, rec + 28, c.devWord28);
    PutU32(table, rec + 32, static_cast<uint32_t>(d));
    return 0x100 + module;
}

// Leaves the table's count and the index list alone. Until the caller lowers the count and Resolve
// drops the entry, the index answers as no device.
int SimBus::Close(int module, void* table)
{
    int d = Resolve(module, table);
    if (d < 0) return kStatusNoDevice;
    // The open flag is read under the bus lock when indexes are resolved.
    std::lock_guard<std::mutex> g(busLock_);
    // Same order as in Open, bus lock first; the reverse could deadlock.
    std::lock_guard<std::mutex> ml(lock_[d]);
    dev_[d]->Close();
    wire_[d].pending = false;
    SyncOut(d);
    return 0;
}

int SimBus::Write(int module, void* table, const void* buf, int len, uint32_t* transferred)
{
    if (transferred) *transferred = 0;
    int d = Resolve(module, table);
    if (d < 0) return kStatusNoDevice;
    if (!buf || (len != 4 && len != 16)) return kStatusBadArgument;
    std::lock_guard<std::mutex> ml(lock_[d]);
    SyncIn(d);
    SimModule& m = *dev_[d];
    Wire& w = wire_[d];
    uint16_t words[8];
    std::memcpy(words, buf, size_t(len));
    int status = 0;
    // The length tells the two kinds apart: 4 bytes are a value followed by its register, 16 bytes
    // ask for four registers.
    if (len == 4) {
        ++w.writes;
        // A failed write still counts, but leaves the register and the log untouched and reports 0
        // bytes.
        if (TakeOne(&control_->Module[d].InjectWriteError) || Every(m.Config().writeErrorEvery, w.writes)) {
            status = kStatusWriteError;
        } else if (m.WriteRegister(clock_.now(), words[1], words[0])) {
            LogWrite(module, words[1] & 0xFF, words[0]);
        }
    } else {
        // A read request: four pairs {0, register}.
        for (int i = 0; i < 4; ++i) w.regs[i] = words[2 * i + 1];
        // A new request replaces one not yet answered.
        w.pending = true;
        w.rotated = false;
    }
    if (status == 0 && transferred) *transferred = static_cast<uint32_t>(len);
    SyncOut(d);
    return status;
}

int SimBus::Read(int module, void* table, void* rec, uint32_t* transferred)
{
    if (transferred) *transferred = 0;
    int d = Resolve(module, table);
    if (d < 0) return kStatusNoDevice;
    if (!rec) return kStatusBadArgument;
    std::lock_guard<std::mutex> ml(lock_[d]);
    SyncIn(d);
    SimModule& m = *dev_[d];
    Wire& w = wire_[d];
    FerroxModuleControl& c = control_->Module[d];
    const DeviceConfig& cfg = m.Config();
    if (!w.pending) {
        SyncOut(d);
        return 0; // nothing asked: no bytes
    }
    // The number this answer will have. Reads without a request return before it, so they do not
    // shift the error schedule.
    uint64_t nth = w.answers + 1;
    if (TakeOne(&c.InjectReadError) || Every(cfg.readErrorEvery, nth)) {
        // The request stays pending after an error, so the next read can still answer it; the
        // empty answer below uses it up.
        w.answers = nth;
        SyncOut(d);
        return kStatusReadError;
    }
    if (TakeOne(&c.InjectReadEmpty) || Every(cfg.readEmptyEvery, nth)) {
        w.answers = nth;
        w.pending = false;
        SyncOut(d);
        return 0;
    }
    // The record starts with its capacity in bytes and the answer follows at byte 4. A capacity of
    // 16 or more gives four pairs, 10 gives two.
    uint32_t capacity;
    std::memcpy(&capacity, rec, 4);
    int pairs = static_cast<int>(std::min<uint32_t>(capacity, 16) / 4);
    // Registers a, b, c, d come back as b, c, d, a. The check of w.rotated stands first so that an
    // injected rotation is not spent on the read that follows a rotated answer.
    bool rotate = !w.rotated && (TakeOne(&c.InjectReadRotate) || Every(cfg.readRotateEvery, nth));
    if (TakeOne(&c.InjectReadShort) || Every(cfg.readShortEvery, nth)) pairs = std::min(pairs, 2);
    uint16_t answer[8];
    // One time for the whole answer, so its registers belong to the same moment.
    int64_t now = clock_.now();
    for (int i = 0; i < pairs; ++i) {
        uint16_t r = w.regs[(i + (rotate ? 1 : 0)) % 4];
        answer[2 * i] = m.ReadRegister(now, r);
        answer[2 * i + 1] = r;
    }
    std::memcpy(static_cast<uint8_t*>(rec) + 4, answer, size_t(pairs) * 4);
    if (transferred) *transferred = static_cast<uint32_t>(pairs * 4);
    w.answers = nth;
    // A rotated answer leaves the request pending: the next read brings it in order.
    w.rotated = rotate;
    w.pending = rotate;
    SyncOut(d);
    return 0;
}

int SimBus::ReadBuf(int module, void* table, void* buf, int len, uint32_t* transferred, int timeoutMs)
{
    if (transferred) *transferred = 0;
    int d = Resolve(module, table);
    if (d < 0) return kStatusNoDevice;
    if (!buf || len < 0) return kStatusBadArgument;
    // The shorter of the two waits counts: a timeout of 1000 with an idle wait of 20 gives 20 ms,
    // and a negative one gives 0, which still makes one attempt.
    int waitMs = std::max(0, std::min(timeoutMs, dev_[d]->Config().idleWaitMs));
    int64_t deadline = clock_.now() + int64_t(waitMs) * 1000000;
    {
        std::lock_guard<std::mutex> ml(lock_[d]);
        Wire& w = wire_[d];
        ++w.bulks;
        // Decided once per call, outside the loop, so polling does not advance the error schedule.
        if (TakeOne(&control_->Module[d].InjectBulkError) || Every(dev_[d]->Config().bulkErrorEvery, w.bulks)) {
            SyncOut(d);
            return kStatusBulkError;
        }
    }
    for (;;) {
        uint32_t n = 0;
        {
            std::lock_guard<std::mutex> ml(lock_[d]);
            // The lock is free between polls, so other calls get in during the wait and the device
            // may have been closed since the last pass.
            if (!dev_[d]->IsOpen()) return kStatusNoDevice;
            SyncIn(d);
            n = dev_[d]->ReadBulk(clock_.now(), static_cast<uint8_t*>(buf), static_cast<uint32_t>(len));
            SyncOut(d);
        }
        if (n > 0) {
            if (transferred) *transferred = n;
            return 0;
        }
        // Running out of time is no error: status 0 with 0 bytes transferred.
        if (clock_.now() >= deadline) return 0;
        clock_.sleepMs(1);
    }
}

int SimBus::ReadEeprom(int module, void* table, uint32_t address, int len, void* buf)
{
    int d = Resolve(module, table);
    if (d < 0) return kStatusNoDevice;
    if (!buf || len < 0) return kStatusBadArgument;
    std::lock_guard<std::mutex> ml(lock_[d]);
    dev_[d]->ReadEeprom(address, len, static_cast<uint8_t*>(buf));
    return 0;
}

int SimBus::WriteEeprom(int module, void* table, uint32_t address, int len, const void* buf)
{
    int d = Resolve(module, table);
    if (d < 0) return kStatusNoDevice;
    if (!buf || len < 0) return kStatusBadArgument;
    std::lock_guard<std::mutex> ml(lock_[d]);
    // The module's own result is passed on, where ReadEeprom reports 0.
    return dev_[d]->WriteEeprom(address, len, static_cast<const uint8_t*>(buf));
}

int SimBus::GetFwId(int module, void* table, char* text)
{
    int d = Resolve(module, table);
    if (d < 0 || !text) return kStatusNoDevice;
    const std::string& id = dev_[d]->Config().fwid; // at most 15 characters
    // Copies the terminator too, so the caller needs room for 16 characters; the returned length
    // leaves it out.
    std::memcpy(text, id.c_str(), id.size() + 1);
    return static_cast<int>(id.size());
}

int SimBus::GpifReset(int module, void* table, char* text)
{
    int d = Resolve(module, table);
    if (d < 0 || !text) return kStatusNoDevice;
    const std::string& id = dev_[d]->Config().gpifid;
    std::memcpy(text, id.c_str(), id.size() + 1);
    // Returns the configured status, not the length of the text as GetFwId does.
    return dev_[d]->Config().gpifStatus;
}

} // namespace ferrox
