// Text labels: TTF fonts, the system font, and char-map (bitmap number) sheets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Node.h"

namespace engine {

class Texture;

class Label : public Node {
public:
    // A missing font falls back to an installed font covering Japanese.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment h = TextHAlignment::LEFT,
                                TextVAlignment v = TextVAlignment::TOP);
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName,
                                       float fontSize, const Size& dimensions = Size::ZERO,
                                       TextHAlignment h = TextHAlignment::LEFT,
                                       TextVAlignment v = TextVAlignment::TOP);
    // Cells of cellW x cellH in the sheet, the first cell showing startChar.
    // Characters outside the sheet are skipped.
    static Label* createWithCharMap(const std::string& text, const std::string& sheetFile, int cellW,
                                    int cellH, int startChar);
    ~Label() override;

    // Setting the text already shown does nothing.
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setTextColor(const Color4B& c);
    void setDimensions(float w, float h);
    const Size& getDimensions() const { return dimensions_; }
    void setAlignment(TextHAlignment h);
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h) { setAlignment(h, vAlign_); }
    void setVerticalAlignment(TextVAlignment v) { setAlignment(hAlign_, v); }
    float getFontSize() const { return fontSize_; }
    void setFontSize(float size);
    bool isCharMap() const { return charMap_; }
    // Increments each time the text layout is redone (tests check no-op updates).
    uint64_t getLayoutCount() const { return layoutCount_; }
    // Where the drawn text's ink lies, in content coordinates (origin bottom-left), wherever
    // it reaches, in or out of the box; empty for no text or no font. It renders the text, so
    // it is for checks of a screen, not for every frame.
    Rect measureInk();

    void draw(Renderer& renderer, const Affine& transform) override;
    void visit(Renderer& renderer, const Affine& parentTransform, uint8_t parentOpacity,
               const Color3B& parentColor) override;

protected:
    void settleContentSize() override;
    Label() = default;
    static Label* createText(bool system, const std::string& text, const std::string& font,
                             float fontSize, const Size& dimensions, TextHAlignment h,
                             TextVAlignment v);
    void relayout();  // measures, sets the content size; rasterizes lazily at draw
    void layoutCharMap();
    void layoutText();
    void rasterize();
    void drawCharMap(Renderer& renderer, const Affine& transform);
    // Each non-empty line with where its rendered surface goes (left, top; rows downwards
    // from the top of the box), skipping lines wholly above the box.
    void forEachLine(int glyphHeight, const std::function<void(size_t line, int ox, int oy)>& fn);

    std::string text_;
    std::string fontFile_;
    float fontSize_ = 12.f;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::LEFT;
    TextVAlignment vAlign_ = TextVAlignment::TOP;
    Color4B textColor_ = Color4B::WHITE;
    bool charMap_ = false;
    bool system_ = false;
    int cellW_ = 0, cellH_ = 0, startChar_ = 0;
    Texture* sheet_ = nullptr;   // char map sheet, retained
    Texture* raster_ = nullptr;  // rendered text, retained; rebuilt when stale
    bool rasterStale_ = true;
    uint64_t layoutCount_ = 0;
    // Result of the last layout: lines with their widths, or char-map cells.
    std::vector<std::string> lines_;
    std::vector<float> lineWidths_;
    float linePitch_ = 0.f;  // baseline to baseline
    float inkAbove_ = 0.f;   // top of the block to the first baseline
    float inkBelow_ = 0.f;   // the last baseline to the bottom of the block
    float textHeight_ = 0.f;
    std::vector<int> cells_;  // sheet cell per shown character (code points for a missing sheet)
};

}  // namespace engine
