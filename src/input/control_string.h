#pragma once
// The control-string notation typed after Alt+7: any byte as "/" and up to
// three decimal digits, "//" for a slash, every other character itself.

#include <cstdint>
#include <string>
#include <string_view>


struct TControlString {
    bool Ok = true;    // false: a "/" with neither a digit nor a "/" after it
    std::string Bytes; // empty when not Ok: the whole line is rejected
};

// "/ddd" gives the number modulo 256 ("/300" is 44); a fourth digit is a
// plain character ("/1234" is 123 then "4").
TControlString ParseControlString(std::string_view Text);

// The input box's caption and prompt.
inline constexpr std::string_view kControlStringCaption = "Control String Input";
inline constexpr std::string_view kControlStringPrompt =
    "Enter control codes in Decimal as  /d,  /dd,  or  /ddd.  //  translates to  /\r ";
