// One banner of the ads manager: the intent (meant to be on screen) and its network.
#pragma once

#include <string>

class AdsBanner {
public:
    virtual ~AdsBanner() = default;
    // With true the intent changes too; with false only the screen does.
    virtual void show(bool flag);
    virtual void hide(bool flag);

    void setVisible(bool v) { visible = v; }
    bool isVisible() const { return visible; }
    void setName(const std::string& n) { name = n; }
    const std::string& getName() const { return name; }

protected:
    bool visible = false;
    std::string name = " ";
};

// A banner of the kit's banner plug-in, known by the kit's ad name.
class AdsBannerAdmob : public AdsBanner {
public:
    explicit AdsBannerAdmob(const std::string& name);
    void show(bool flag) override;
    void hide(bool flag) override;
};

// A banner placed by the Java side; its name is the banner number.
class AdsBannerAdGeneration : public AdsBanner {
public:
    AdsBannerAdGeneration(const std::string& name, const std::string& spotId, float f1, float f2,
                          float f3, float f4, float f5, float f6, float f7, float f8,
                          const std::string& position);
    void show(bool flag) override;
    void hide(bool flag) override;
    // The integer read from the start of the text; -1 when there is none.
    static int stoi(const std::string& text);
};

class AdsBannerAdstir : public AdsBanner {
public:
    AdsBannerAdstir(const std::string& name, float f1, float f2, float f3, float f4, float f5,
                    float f6, float f7, float f8, const std::string& position);
    void show(bool flag) override;
    void hide(bool flag) override;
    static int stoi(const std::string& text) { return AdsBannerAdGeneration::stoi(text); }
};
