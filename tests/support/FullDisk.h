// A full disk at a folder: a small filesystem mounted there and filled to its last block.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <string>

// A small filesystem of our own, filled to the last block (root only).
class FullDisk {
public:
    explicit FullDisk(const std::string& dir) : dir_(dir) {
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~FullDisk() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool ok() const { return mounted_; }
    void fill() const {
        std::ofstream filler(dir_ + "/filler", std::ios::binary);
        const std::string block(4096, '\0');
        while (filler.write(block.data(), block.size())) {
        }
    }

private:
    std::string dir_;
    bool mounted_ = false;
};
