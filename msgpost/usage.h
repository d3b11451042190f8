// The usage text and the banner (its first lines) of msgpost.
#pragma once

#include <string>

namespace msgpost {

std::string bannerText();
std::string usageText();

}  // namespace msgpost
