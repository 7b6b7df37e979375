#pragma once
// Base classes of the platform layer: objects, owned components, errors and the
// small property helper that lets game code write `Tile->Left = 0`.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using String = std::string;

class TObject {
  public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// The error that handlers let go; the application reports its message.
class Exception : public std::runtime_error {
  public:
    explicit Exception(const String& Msg) : std::runtime_error(Msg) {}
    String Message() const { return what(); }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Keys and buttons held down during a mouse or key event, as bits.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32;

// A value read and written through the owning object's getter and setter.
template <typename C, typename T, T (C::*Get)() const, void (C::*Set)(T)> class Property {
  public:
    explicit Property(C* Self) : self(Self) {}
    Property(const Property&) = delete;
    operator T() const { return (self->*Get)(); }
    Property& operator=(T V) {
        (self->*Set)(V);
        return *this;
    }
    Property& operator=(const Property& Other) { return *this = static_cast<T>(Other); }
    // Compares the value, so that `Tile->Caption == "1"` reads as it looks.
    template <typename U> friend bool operator==(const Property& P, const U& V) {
        return static_cast<T>(P) == V;
    }

  private:
    C* self;
};

// A value that can only be read.
template <typename C, typename T, T (C::*Get)() const> class ReadOnlyProperty {
  public:
    explicit ReadOnlyProperty(const C* Self) : self(Self) {}
    ReadOnlyProperty(const ReadOnlyProperty&) = delete;
    operator T() const { return (self->*Get)(); }
    template <typename U> friend bool operator==(const ReadOnlyProperty& P, const U& V) {
        return static_cast<T>(P) == V;
    }

  private:
    const C* self;
};

// A component may own others: the owner frees them when it goes, in reverse order of
// creation, and a component freed earlier leaves its owner's list at once.
class TComponent : public TObject {
  public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return owner; }
    String Name;
    int Tag = 0;

    int ComponentCount() const { return static_cast<int>(components.size()); }
    TComponent* Components(int Index) const { return components.at(static_cast<size_t>(Index)); }
    // The owned component of that name, or nullptr. Names match regardless of case.
    TComponent* FindComponent(const String& AName) const;

  protected:
    // Frees every owned component now, newest first.
    void DestroyComponents();
    // Lets go of the owned components without freeing them: for a process about to end,
    // which leaves its memory to the system.
    void AbandonComponents() { components.clear(); }

  private:
    TComponent* owner;
    std::vector<TComponent*> components;
};

// Frees an owned component and clears the reference to it.
template <typename T> void FreeAndNil(T*& Obj) {
    T* tmp = Obj;
    Obj = nullptr;
    delete tmp;
}

String IntToStr(int Value);
// Equal texts but for the case of ASCII letters, as names are compared.
bool SameText(std::string_view A, std::string_view B);
