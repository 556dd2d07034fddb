// Base64 of the engine: any text decodes to something or nothing, and encoding round-trips.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "engine/Base64.h"

QV_FUZZ_TARGET(base64) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<unsigned char> decoded = engine::base64Decode(text);
    // What decodes encodes to a text of the same bytes.
    if (!decoded.empty() && engine::base64Decode(engine::base64Encode(decoded)) != decoded) std::abort();
    const std::vector<unsigned char> bytes(data, data + size);
    const std::string encoded = engine::base64Encode(bytes);
    if (encoded.size() != (size + 2) / 3 * 4) std::abort();
    if (engine::base64Decode(encoded) != bytes) std::abort();
    return 0;
}
