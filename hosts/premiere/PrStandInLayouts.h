// The sound tracks a movie must hold for each "Channels Layout" choice of the exporter, as the
// stand-in host renders them: how many tracks, their channels, the layout each is labelled with
// and the tone (Host::Tone) each channel carries. The chaos mode checks the movies against it.
#pragma once

#include <vector>

#include "StandInChecks.h"

namespace prhost {

// The tracks of the choice `layout` (a kPrAudioChannelType) with a source of `sourceChannels`,
// in AAC or in PCM; none for a choice the exporter does not offer.
std::vector<standin::TrackAsked> TracksAsked(int layout, int sourceChannels, bool aac);

}  // namespace prhost
