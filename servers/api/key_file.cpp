/*
 * Produces the text of a secret key from a file, creating the file on first use. A fresh key goes
 * through a temporary file and a rename, then new and existing files meet in the same read, trim
 * and length check.
 */
#include "api/key_file.h"

#include "crypto/secure_random.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace api {

std::string RandomKeyText(std::size_t length) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    // Bytes 248 to 255 are dropped, so one batch may fall short and another is drawn. Byte 61
    // gives '9', byte 62 wraps round to 'A'.
    while (out.size() < length) {
        for (std::uint8_t b : game::SecureRandomBytes(length)) {
            if (b < 248 && out.size() < length) out.push_back(kAlphabet[b % 62]);  // 248 = 4 * 62: no bias
        }
    }
    return out;
}

std::string LoadOrCreateKey(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const std::string key = RandomKeyText(32);
        const std::string temp = path + ".tmp";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            throw std::runtime_error("cannot create the key file " + path + ": " + std::strerror(errno));
        const std::string line = key + "\n";
        // The content must reach the disk before the rename, or a crash could leave an incomplete
        // key under the final name.
        const bool ok =
            ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
            ::unlink(temp.c_str());
            throw std::runtime_error("cannot write the key file " + path);
        }
    }
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read the key file " + path);
    std::stringstream text;
    text << in.rdbuf();
    std::string key = text.str();
    const auto begin = key.find_first_not_of(" \t\r\n");
    const auto end = key.find_last_not_of(" \t\r\n");
    key = begin == std::string::npos ? std::string() : key.substr(begin, end - begin + 1);
    // A file of white space alone trims to an empty key and is refused here.
    if (key.size() != 16 && key.size() != 24 && key.size() != 32) {
        throw std::runtime_error("the key in " + path + " must be 16, 24 or 32 characters long");
    }
    return key;
}

}  // namespace api
