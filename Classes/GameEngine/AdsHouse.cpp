/*
 * Builds the house ad picture's download address and its save path; every picture shares one file
 * name.
 */
#include "GameEngine/AdsHouse.h"

#include "engine/FileUtils.h"

namespace houseads {

std::string pictureUrl(const std::string& address) {
    std::string url = "http://" + address;
    if (address.find(".png") == std::string::npos) url += "-hd.png";
    return url;
}

std::string picturePath() { return engine::FileUtils::instance().getWritablePath() + "houseads.png"; }

}  // namespace houseads
