#include "vcl/Classes.h"

#include <algorithm>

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

TComponent* TComponent::FindComponent(const String& AName) const {
    if (AName.empty()) return nullptr;
    auto it = std::find_if(components.begin(), components.end(),
                           [&AName](const TComponent* c) { return SameText(c->Name, AName); });
    return it == components.end() ? nullptr : *it;
}

// Names are plain ASCII; the C library's tolower looks the locale up on every call.
bool SameText(std::string_view A, std::string_view B) {
    auto fold = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
    return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                      [&fold](char a, char b) { return fold(a) == fold(b); });
}

String IntToStr(int Value) {
    return std::to_string(Value);
}
