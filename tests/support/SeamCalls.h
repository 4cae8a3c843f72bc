#pragma once
// What the program asked a scripted seam to show: the message boxes, in the
// order they came up.
#include "Interaction.h"

#include <string>
#include <vector>

namespace testutil {

// The texts of the message boxes among Seam's calls.
inline std::vector<std::string> BoxTextsOf(const TScriptedInteraction& Seam)
{
    std::vector<std::string> texts;
    for (const TInteractionCall& c : Seam.Calls)
        if (c.Kind == TCallKind::Box)
            texts.push_back(c.Text);
    return texts;
}

// The kinds of the same boxes.
inline std::vector<TBoxKind> BoxKindsOf(const TScriptedInteraction& Seam)
{
    std::vector<TBoxKind> kinds;
    for (const TInteractionCall& c : Seam.Calls)
        if (c.Kind == TCallKind::Box)
            kinds.push_back(c.Box);
    return kinds;
}

}  // namespace testutil
