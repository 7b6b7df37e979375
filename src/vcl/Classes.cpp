#include "vcl/Classes.h"

#include <algorithm>
#include <cctype>

TComponent::TComponent(TComponent* AOwner) : owner(AOwner) {
    if (owner) owner->components.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner) std::erase(owner->components, this);
}

void TComponent::DestroyComponents() {
    // Each component leaves the list in its own destructor, so the back is always next.
    while (!components.empty())
        delete components.back();
}

namespace {
// Names are plain ASCII; the C library's tolower looks the locale up on every call.
unsigned char Fold(unsigned char C) {
    return C >= 'A' && C <= 'Z' ? static_cast<unsigned char>(C - 'A' + 'a') : C;
}
} // namespace

TComponent* TComponent::FindComponent(const String& AName) const {
    if (AName.empty()) return nullptr;
    auto sameName = [&AName](const TComponent* c) {
        return std::equal(c->Name.begin(), c->Name.end(), AName.begin(), AName.end(),
                          [](unsigned char a, unsigned char b) { return Fold(a) == Fold(b); });
    };
    auto it = std::find_if(components.begin(), components.end(), sameName);
    return it == components.end() ? nullptr : *it;
}

String IntToStr(int Value) {
    return std::to_string(Value);
}
