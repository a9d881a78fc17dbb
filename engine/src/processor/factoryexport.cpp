// The library's single export.
#include "halcyonxprocessor.h"

// A failed construction comes back as null, so no exception crosses the C interface.
extern "C" __attribute__((visibility("default"))) Velmora::Processor::IProcessorFactory* GetProcessorFactory() {
    try {
        return new Velmora::Processor::HalcyonXProcessorFactory();
    } catch (...) {
        return nullptr;
    }
}
