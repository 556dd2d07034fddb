// The process's peak resident memory since a reset, from the kernel's own high-water mark:
// what a phone would have to hold, whoever allocated it (libraries and threads included).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

class PeakMemory {
public:
    PeakMemory() { reset(); }

    // From now on the peak starts at the memory in use now.
    void reset() {
        std::ofstream("/proc/self/clear_refs") << "5";
        base_ = kilobytes("VmRSS:");
    }

    // How far the peak rose above the memory in use at the reset.
    long growthKb() const { return kilobytes("VmHWM:") - base_; }

private:
    static long kilobytes(const std::string& field) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(field, 0) != 0) continue;
            std::istringstream in(line.substr(field.size()));
            long kb = 0;
            in >> kb;
            return kb;
        }
        return 0;
    }

    long base_ = 0;
};
