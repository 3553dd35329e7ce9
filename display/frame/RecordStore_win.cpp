// The program's display records: on the heap.
#include "RecordStore.h"

#include <new>

#include "DisplayRecord.h"

DisplayRecord* NewDisplayRecord()
{
    return new (std::nothrow) DisplayRecord{};
}

void ReleaseDisplayRecord(DisplayRecord* d)
{
    delete d;
}
