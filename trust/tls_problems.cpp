/*
 * Translates a set of flag bits into phrases by walking a fixed table, whose order is the order of
 * the result; no flags give an empty list.
 */
#include "trust/tls_problems.h"

#include <iterator>

std::vector<std::string> TlsProblemWords(unsigned flags)
{
    static constexpr struct {
        unsigned bit;
        const char* words;
    } Known[] = {
        {TlsUnknownAuthority, "signed by an unknown authority (the camera may have made it itself)"},
        {TlsOtherName, "for another name than the camera's address"},
        {TlsNotYetValid, "not valid yet (or this computer's clock is behind)"},
        {TlsExpired, "expired (or this computer's clock is ahead)"},
        {TlsRevoked, "revoked by its authority"},
        {TlsInsecure, "signed with an insecure algorithm"},
        {TlsOtherError, "faulty in another way"},
    };
    std::vector<std::string> words;
    // Gathers each bit the table covers, here 0x7F. Flags 0x81 thus give the first phrase and, for
    // the remaining 0x80, the general one, which is added once however many unknown bits are set.
    unsigned known = 0;
    for (const auto& problem : Known) {
        known |= problem.bit;
        if (flags & problem.bit)
            words.emplace_back(problem.words);
    }
    if (flags & ~known)
        words.emplace_back("faulty in a way not known to this program");
    return words;
}
