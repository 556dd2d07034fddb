// The pieces the opening story and the endings build their pages from: a full-screen picture,
// the lines of text under it and the skip button.
#pragma once

#include <functional>

#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace story {

// A picture at the screen's centre, hidden until its page fades it in.
engine::Sprite* addPicture(engine::Node* parent, const char* path);

// Line `line` of a page, hidden, left-aligned under the picture of height `pictureHeight`;
// replaces the label `slot` held before.
void addLine(engine::Node* parent, engine::Label*& slot, int line, int fontSize, float pictureHeight);

// The skip button at the upper right, fading in.
void addSkipButton(engine::Node* parent, std::function<void(engine::Node*)> onTap);

}  // namespace story
