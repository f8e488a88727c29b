// Writing to a terminal's descriptor whole: short writes, EINTR and a
// descriptor set non-blocking are waited out; a terminal that is gone loses
// what it would have shown.
#pragma once

#include <string_view>

namespace folvane {

void WriteToTerminal(int fd, std::string_view data);

}  // namespace folvane
