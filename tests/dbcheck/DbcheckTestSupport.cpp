/*
 * Reads the environment settings and script fixtures the database tests start from; a fixture that
 * can't be opened comes back as an empty string, not an error.
 */
#include "DbcheckTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zaq::dbcheck::test {

const char* Env(const char* name) {
    const char* value = name ? std::getenv(name) : nullptr;
    return value ? value : "";
}

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(ZAQ_FIXTURES_DIR) + "/dbcheck/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace zaq::dbcheck::test
