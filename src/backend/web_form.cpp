/*
 * Collects name and value pairs and writes them out as multipart/form-data, with one boundary per
 * form shared by data() and headers(), so the header matches the body.
 */
#include "backend/web_form.h"

#include "crypto/base64.h"
#include "crypto/secure_random.h"

namespace game {

WebForm::WebForm() : boundary_("rf" + HexLower(SecureRandomBytes(16))) {}

void WebForm::AddField(const std::string& name, const std::string& value) {
    fields_.emplace_back(name, value);
}

std::vector<std::uint8_t> WebForm::data() const {
    if (fields_.empty()) return {};
    std::string body;
    for (const auto& [name, value] : fields_) {
        std::string safeName;
        // A quote or line break would end the quoted name or the header line early, so each
        // becomes an underscore.
        for (char c : name) safeName += (c == '"' || c == '\r' || c == '\n') ? '_' : c;
        body += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + safeName + "\"\r\n\r\n" +
                value + "\r\n";
    }
    body += "--" + boundary_ + "--\r\n";
    return {body.begin(), body.end()};
}

std::map<std::string, std::string> WebForm::headers() const {
    return {{"Content-Type", "multipart/form-data; boundary=" + boundary_}};
}

}  // namespace game
