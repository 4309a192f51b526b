#include "Voice.h"

namespace zk
{

// Placeholder until the modal voice lands: a strike is remembered, nothing sounds.
void Voice::strike(const Strike& s, bool)
{
    last = s;
}

void Voice::process(float&, float&) {}

} // namespace zk
