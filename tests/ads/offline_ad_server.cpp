// The ad server's addresses of the shipped configuration are cleared for the whole test
// binary, so that a start-up under test never sends a request off this machine: the client
// refuses a URL without a scheme at once. Tests that need the server point these settings
// at a local one.
#include <gtest/gtest.h>

#include "core/GameConfig.h"

namespace {

class OfflineAdServer : public ::testing::Environment {
public:
    void SetUp() override {
        GameConfig::instance().set(config::kAdServerAddress, "");
        GameConfig::instance().set(config::kAdLoginAddress, "");
    }
};

const ::testing::Environment* const kOffline =
    ::testing::AddGlobalTestEnvironment(new OfflineAdServer);

}  // namespace
