#pragma once
// The VT interpreter: the first filter of the receive road. Bytes outside an
// escape sequence pass unchanged; a sequence is collected, then executed on
// the terminal (nothing comes back) or rejected (all its bytes come back so
// that nothing the device sent vanishes without trace).

#include "common/short_bytes.h"

#include <array>
#include <cstdint>
#include <string_view>

class TTerminal;

// The save area of ESC 7. A Col or Row of 0 or less means nothing is saved.
struct TSavedCursor {
    int32_t Col = -1;
    int32_t Row = -1;
    int32_t Fg = -1;
    int32_t Bg = -1;
    int32_t Style = 0;
    bool Dim = false;
    bool Reverse = false;
};

// What one more byte does to the escape sequence being collected.
enum class TEscStep : uint8_t {
    Plain,   // no sequence is being collected and the byte starts none
    Collect, // the byte joins the sequence, which goes on
    EscEnd,  // the byte after ESC ends the sequence: the ESC table's row
    CsiEnd,  // a CSI's final byte: the CSI table's row, with the parameters
    TooLong, // the byte would make the sequence too long: rejected whole
};

class TVtInterpreter {
public:
    static constexpr uint8_t kEsc = 27;
    // A collection that reaches this length is rejected: the device sent
    // something we cannot read, and it must still reach the screen whole.
    static constexpr int kMaxEscLength = 250;
    static bool IsDigit(uint8_t B) { return B >= '0' && B <= '9'; }

    // The grammar of escape sequences, the one rule both the collector
    // (TakeCollected) and the executor (VTInterpret) follow: what byte Ch
    // does to Collected, the sequence so far (empty while none is
    // collected). ESC starts a sequence; ESC and one byte other than "[" is
    // complete; a CSI (ESC "[") collects digits, ";" and "?" and ends at any
    // other byte. A control byte or an ESC inside a sequence therefore ends
    // it, and no row takes it. Inline: it is asked for every byte of a
    // sequence.
    static TEscStep EscStep(const TShortBytes& Collected, uint8_t Ch)
    {
        const int len = Collected.Length();
        if (len == 0)
            return Ch == kEsc ? TEscStep::Collect : TEscStep::Plain;
        if (len >= kMaxEscLength)
            return TEscStep::TooLong;
        if (len == 1)
            return Ch == '[' ? TEscStep::Collect : TEscStep::EscEnd;
        // Longer collections are CSIs: any other sequence ends at its
        // second byte.
        return IsDigit(Ch) || Ch == ';' || Ch == '?' ? TEscStep::Collect : TEscStep::CsiEnd;
    }

    explicit TVtInterpreter(TTerminal& Term) : Term(Term) {}

    // The filter for one byte: true when it hands bytes on, which are then
    // in Handed (until the next call): Ch itself outside a sequence, or all
    // the bytes of a sequence rejected. They are not returned: most bytes of
    // an escape sequence hand on nothing, and a string made and copied for
    // each would cost more than the rest of their work.
    bool VTInterpret(uint8_t Ch);
    TShortBytes Handed;
    // True when VTInterpret would hand Ch on unchanged and change nothing:
    // EscStep's Plain, on the flag rather than the buffer, as it is asked
    // for every byte.
    bool PassesThrough(uint8_t Ch) const { return !InEscape && Ch != kEsc; }
    // VTInterpret for a byte that only joins the sequence being collected
    // (the ESC that starts it, a CSI's "[", digits, ";" and "?"): true when
    // Ch is one (then collected); false, with nothing changed, otherwise.
    // Inline: it is most of the work for most bytes of a sequence.
    bool TakeCollected(uint8_t Ch)
    {
        if (EscStep(EscBuffer, Ch) != TEscStep::Collect)
            return false;
        InEscape = true;
        EscBuffer.Append(Ch);
        return true;
    }

    // The parameter text of a CSI sequence, read as one count: true with N
    // = 0 for an empty text, with N = its value for digits (leading zeros
    // allowed) within the signed 32-bit range; false with N = 0 otherwise.
    static bool EscParamInt(std::string_view Params, int32_t& N);
    // The parameter text split at ";" in one pass. A field reads as its
    // number when it is digits only within the signed 32-bit range, as 0
    // otherwise (empty, too large, or with another byte in it).
    struct TEscParams {
        int32_t Count = 0;  // 0 for an empty text
        bool Digits = true; // only digits and ";"
        std::array<int32_t, TShortBytes::kMaxLength + 1> Values; // the first Count are set
    };
    static void SplitEscParams(std::string_view Params, TEscParams& Out);

    // Set exactly while EscBuffer holds a sequence (ESC first).
    bool InEscape = false;
    TShortBytes EscBuffer;
    TSavedCursor SavedCursor;

private:
    // The two ends of a collected sequence: Accept after it was executed,
    // Reject hands all its bytes on (into Handed).
    void EscAccept();
    void EscReject();
    // False when the sequence has no meaning here.
    bool ExecuteEsc(uint8_t Ch);
    bool ExecuteCsi(uint8_t Final, std::string_view Params);
    bool SelectGraphicRendition(std::string_view Params);
    bool SetMode(std::string_view Mode, bool Set);
    void ReportCursorPosition();

    TTerminal& Term;
};
