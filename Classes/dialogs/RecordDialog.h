// The record book: battle records, monster book and achievements.
#pragma once

namespace engine {
class Node;
}

class RecordDialog {
public:
    RecordDialog() = default;
    ~RecordDialog();
    RecordDialog(const RecordDialog&) = delete;
    RecordDialog& operator=(const RecordDialog&) = delete;

    // Builds the book under rootNode, hidden.
    void init();
    void show();
    void hide();
    // Refreshes the shown figures (each frame while open).
    void update();
    // The boss type (1 to 15) of the monster page shown.
    int getShowingBossType() const { return showingBossType_; }

    engine::Node* rootNode = nullptr;

private:
    int showingBossType_ = 1;
};
