#pragma once
// A length-prefixed byte string of at most 255 bytes: the unit in which the
// interpreters hand on displayable bytes and in which strings are queued for
// the device. Fixed storage, so nothing is allocated per byte.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TShortBytes {
public:
    static constexpr int kMaxLength = 255;

    constexpr TShortBytes() = default;
    // Takes at most the first 255 bytes of Text.
    TShortBytes(std::string_view Text) { Assign(Text); }
    TShortBytes(const char* Text) : TShortBytes(std::string_view(Text)) {}

    void Assign(std::string_view Text)
    {
        Len = static_cast<uint8_t>(Text.size() > kMaxLength ? kMaxLength : Text.size());
        for (int i = 0; i < Len; ++i)
            Bytes[i] = static_cast<uint8_t>(Text[i]);
    }

    // Appends B unless the string is full; false when it was full.
    bool Append(uint8_t B)
    {
        if (Len == kMaxLength)
            return false;
        Bytes[Len++] = B;
        return true;
    }

    void Clear() { Len = 0; }
    int Length() const { return Len; }
    bool Empty() const { return Len == 0; }
    uint8_t operator[](int I) const { return Bytes[I]; }
    uint8_t& operator[](int I) { return Bytes[I]; }
    const uint8_t* Data() const { return Bytes.data(); }
    const uint8_t* begin() const { return Bytes.data(); }
    const uint8_t* end() const { return Bytes.data() + Len; }
    std::string_view View() const { return {reinterpret_cast<const char*>(Bytes.data()), Len}; }

    friend bool operator==(const TShortBytes& A, const TShortBytes& B) { return A.View() == B.View(); }

private:
    uint8_t Len = 0;
    std::array<uint8_t, kMaxLength> Bytes{};
};
