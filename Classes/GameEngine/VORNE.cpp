#include "GameEngine/VORNE.h"

#include "engine/Log.h"

VORNE* VORNE::instance_ = nullptr;

VORNE* VORNE::getInstance() {
    if (!instance_) instance_ = new VORNE();
    return instance_;
}

void VORNE::logIn() {
    ++loginRequests_;
    engine::log("VORNE: logIn");
}
