#pragma once

#include "data/models/LiveChannel.h"

#include <functional>
#include <string_view>
#include <vector>

namespace SafeParse {
class Value;
}

// Channel numbers: read from a reply or a playlist, the gaps filled by position, and the channel
// a typed number means.
namespace ChannelNumbers {

// The highest number one can type (five digits).
constexpr int kMaxNumber = 99999;

// A positive whole number up to kMaxNumber, as a number or a text; 0 otherwise.
int fromValue(const SafeParse::Value &value);
int fromText(std::string_view text);

// Channels without a number get their 1-based position in `whole`, the account's whole live list.
void fillByPosition(std::vector<LiveChannel> &whole);
// Channels of a part (one category) without a number take the number of the same channel in the
// whole list, already filled.
void fillFrom(std::vector<LiveChannel> &part, const std::vector<LiveChannel> &whole);
bool anyMissing(const std::vector<LiveChannel> &channels);

// The index of the first channel with `number`, in list order, whose category `hidden` does not
// hide (parental control); -1 when there is none.
qsizetype indexOf(const std::vector<LiveChannel> &channels, int number,
                  const std::function<bool(const QString &categoryId)> &hidden = {});

} // namespace ChannelNumbers
