#include "GameEngine/AdsHouse.h"

#include "engine/FileUtils.h"
#include "engine/Sprite.h"

namespace houseads {

std::string pictureUrl(const std::string& address) {
    std::string url = "http://" + address;
    if (address.find(".png") == std::string::npos) url += "-hd.png";
    return url;
}

bool isDecodablePicture(const std::string& fullPath) {
    engine::Texture* t = engine::Texture::createFromFile(fullPath);
    return t && !t->isPlaceholder() && t->getPixelsWide() > 0 && t->getContentSize().height > 0;
}

std::string picturePath() { return engine::FileUtils::instance().getWritablePath() + "houseads.png"; }

}  // namespace houseads
