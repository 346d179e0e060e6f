#pragma once
// The device's side of XModem in tests: the control bytes and a data block
// as a sender puts it on the line.

#include <cstdint>
#include <string>
#include <string_view>

constexpr char SOH = 1;
constexpr char STX = 2;
constexpr char EOT = 4;
constexpr char ACK = 6;
constexpr char NAK = 21;
constexpr char CAN = 24;
constexpr char SUB = 26;

// SOH, the block number and its complement, Data padded with NULs to 128
// bytes, and the arithmetic checksum of the data.
inline std::string Block(uint8_t Number, std::string_view Data)
{
    std::string data(Data);
    data.resize(128, '\0');
    uint8_t sum = 0;
    for (char c : data)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    std::string b(1, SOH);
    b += static_cast<char>(Number);
    b += static_cast<char>(255 - Number);
    b += data;
    b += static_cast<char>(sum);
    return b;
}
