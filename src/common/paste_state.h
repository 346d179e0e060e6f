#pragma once
// The paste in progress. While Pos is not 0 the program sends no replies,
// key bytes or mouse reports.

#include <cstdint>
#include <string>

struct TPasteState {
    std::string Buf;  // the text being pasted
    int32_t Len = 0;  // its length
    int32_t Pos = 0;  // 1-based position of the next byte; 0 = no paste

    bool Running() const { return Pos != 0; }
    void Cancel()
    {
        Pos = 0;
        Len = 0;
        Buf.clear();
    }
};
