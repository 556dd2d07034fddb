/*
 * Loads an XML file and turns its elements into numbers. loadXML finds, reads and parses the file,
 * then passes the data element to readData, where a derived class pulls out its fields with the
 * get functions. Missing elements are not errors there: single values come back as 0, while the
 * array readers leave their output untouched. Narrower types are parsed wide and then clamped.
 */
#include "GameEngine/XmlRes.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <sstream>

using tinyxml2::XMLElement;

bool XmlRes::loadXML(const std::string& path) {
    auto& files = engine::FileUtils::instance();
    std::string full = files.fullPathForFilename(path);
    std::vector<unsigned char> bytes = full.empty() ? std::vector<unsigned char>() : files.getDataFromFile(full);
    if (bytes.empty()) {
        engine::log("XmlRes: %s not found", path.c_str());
        return false;
    }
    // The document is local, so elements and their text are gone once this function returns;
    // readData has to copy whatever it keeps.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != tinyxml2::XML_SUCCESS) {
        engine::log("XmlRes: %s does not parse", path.c_str());
        return false;
    }
    XMLElement* data = doc.FirstChildElement("data");
    if (!data) {
        engine::log("XmlRes: %s has no data element", path.c_str());
        return false;
    }
    readData(data);
    return true;
}

void XmlRes::readData(XMLElement*) {}

long long XmlRes::getXMLLongLongValue(XMLElement* element, const char* name) {
    XMLElement* child = element ? element->FirstChildElement(name) : nullptr;
    const char* text = child ? child->GetText() : nullptr;
    // Parsing stops at the first character that is not part of the number, and text without a
    // leading number gives 0.
    return text ? std::strtoll(text, nullptr, 10) : 0;
}

namespace {

// Numbers past the range of the field stop at its ends.
float narrowToFloat(double v) {
    // Converting a double outside the float range is undefined, so the ends are checked first:
    // 1e39 becomes FLT_MAX.
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

// Clamping avoids a wrapped value: 3000000000 is stored as 2147483647.
int32_t narrowToInt32(long long v) { return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

float XmlRes::getXMLfloatValue(XMLElement* element, const char* name) {
    XMLElement* child = element ? element->FirstChildElement(name) : nullptr;
    const char* text = child ? child->GetText() : nullptr;
    return text ? narrowToFloat(std::strtod(text, nullptr)) : 0.0f;
}

namespace {

template <typename T, typename Read>
void readArray(XMLElement* element, T* out, int maxCount, Read read) {
    const char* text = element ? element->GetText() : nullptr;
    if (!text) return;
    std::vector<std::string> items = XmlRes::split(text, ',');
    // Surplus items are ignored, and slots past the last item keep the caller's values. An empty
    // piece still takes its slot and reads as 0, so "1,,3" gives 1, 0, 3.
    for (int i = 0; i < maxCount && i < static_cast<int>(items.size()); ++i)
        out[i] = static_cast<T>(read(items[static_cast<size_t>(i)].c_str()));
}

}  // namespace

void XmlRes::getXMLintArray(XMLElement* element, int32_t* out, int maxCount) {
    readArray(element, out, maxCount, [](const char* s) { return narrowToInt32(std::strtoll(s, nullptr, 10)); });
}

void XmlRes::getXMLlonglongArray(XMLElement* element, int64_t* out, int maxCount) {
    readArray(element, out, maxCount, [](const char* s) { return std::strtoll(s, nullptr, 10); });
}

void XmlRes::getXMLfloatArray(XMLElement* element, float* out, int maxCount) {
    readArray(element, out, maxCount, [](const char* s) { return narrowToFloat(std::strtod(s, nullptr)); });
}

// Appends to out without clearing it. A trailing delimiter adds no empty piece: "1,2," gives two.
void XmlRes::split(const std::string& text, char delimiter, std::vector<std::string>& out) {
    std::stringstream in(text);
    std::string piece;
    while (std::getline(in, piece, delimiter)) out.push_back(piece);
}

std::vector<std::string> XmlRes::split(const std::string& text, char delimiter) {
    std::vector<std::string> out;
    split(text, delimiter, out);
    return out;
}

void SampleRes::readData(XMLElement* data) {
    // Zeroed beforehand because a missing or short list leaves the remaining slots as they are.
    int32_t ints[5] = {};
    float floats[5] = {};
    int64_t longs[5] = {};
    getXMLintArray(data->FirstChildElement("IntArray"), ints, 5);
    getXMLfloatArray(data->FirstChildElement("FloatArray"), floats, 5);
    getXMLlonglongArray(data->FirstChildElement("LongLongArray"), longs, 5);
    getXMLLongLongValue(data, "LongLongValue");
    getXMLfloatValue(data, "FloatValue");
    XMLElement* array = data->FirstChildElement("ItemArray");
    // Without an ItemArray the loop starts at null and does not run.
    for (XMLElement* e = array ? array->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
        getXMLLongLongValue(e, "Id");
}
