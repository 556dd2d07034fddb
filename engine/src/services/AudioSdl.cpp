#include "engine/Audio.h"

namespace engine {

std::unique_ptr<AudioBackend> createSdlAudioBackend() { return nullptr; }

}  // namespace engine
