// The facility and severity lists of the send dialog and the numbers their
// texts stand for.
#pragma once

#include <string>
#include <vector>

namespace wmsgpost {

// In list order: facilities by number, severities from 7 down to 0.
const std::vector<std::string>& facilityItems();
const std::vector<std::string>& severityItems();

// "Local0" to "Local7" by the whole name, any other text by its first three
// letters (both without regard to case); a text that matches none is 1.
int facilityNumber(const std::string& text);
// By the first three letters; a text that matches none is 7.
int severityNumber(const std::string& text);

}  // namespace wmsgpost
