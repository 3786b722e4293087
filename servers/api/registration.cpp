/*
 * Serves the web pages on which players create an account and handles the forms they post. Page
 * builds the form for a kind of registration, and Submit receives it: it checks the fields,
 * applies the limit per address, then passes e-mail and provider registrations to their own
 * methods. Both of those look for an existing account before creating one, and every outcome is
 * answered as an HTML page.
 */
#include "api/registration.h"

#include "api/password.h"
#include "crypto/identity_token.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace api {
namespace {

// Turns the page's name into the provider number stored with an account. Any other word gives -1,
// which the callers answer with 404; "register" is handled before this is asked.
int ProviderOf(const std::string& kind) {
    if (kind == "facebook") return 0;  // LoginServiceType FB
    if (kind == "google") return 1;    // GG
    if (kind == "twitter") return 2;   // TWITTER
    return -1;
}

// A missing field and an empty one look the same to the callers.
std::string Field(const FormFields& fields, const std::string& name) {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// Escapes the title but inserts the body as it is, so callers must escape any text from outside
// that they put into the body.
ApiReply Html(int status, const std::string& title, const std::string& body) {
    return {status,
            fmt::format("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>{0}</title></head>"
                        "<body><h1>{0}</h1>{1}</body></html>",
                        HtmlEscape(title), body),
            "text/html; charset=utf-8",
            {}};
}

ApiReply Refused(const std::string& message) {
    return Html(400, "Registration failed", "<p>" + HtmlEscape(message) + "</p>");
}

// Uses the JSON library as the checker: dump throws on bytes that are not valid UTF-8, for example
// a lone 0xE9 from Latin-1 text.
bool IsUtf8(const std::string& s) {
    try {
        (void)Json(s).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

}  // namespace

// Replaces both kinds of quote too, so the result can stand inside an attribute value as well as
// in text. Apply it once only: a second pass would turn "&lt;" into "&amp;lt;".
std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

ApiReply Registration::Page(const std::string& kind, const FormFields& query) const {
    const std::string ref = HtmlEscape(Field(query, "ref"));
    // The referrer code from the link travels through the form as a hidden field, so that Submit
    // finds it under the same name.
    const std::string hidden = "<input type=\"hidden\" name=\"ref\" value=\"" + ref + "\">";
    if (kind == "register") {
        return Html(
            200, "Create your account",
            "<form method=\"post\" action=\"register\">" + hidden +
                "<p><label>E-mail <input name=\"email\" type=\"email\" required></label></p>"
                "<p><label>Password <input name=\"password\" type=\"password\" minlength=\"8\" required>"
                "</label></p><p><label>Name <input name=\"name\"></label></p>"
                "<p><button type=\"submit\">Register</button></p></form>");
    }
    // Beyond this line kind is one of three fixed words, which is why it can go into the form's
    // action unescaped.
    if (ProviderOf(kind) < 0) return Html(404, "Not found", "");
    return Html(200, "Create your account with " + kind,
                "<form method=\"post\" action=\"" + kind + "\">" + hidden +
                    "<p><label>Sign-in statement <textarea name=\"identity\" required></textarea></label></p>"
                    "<p><label>Name <input name=\"name\"></label></p>"
                    "<p><button type=\"submit\">Register</button></p></form>");
}

ApiReply Registration::Submit(const std::string& kind, const FormFields& form, const Caller& caller) {
    for (const auto& [name, value] : form) {
        // The limit counts bytes, not characters, and applies to each field, the sign-in statement
        // included.
        if (value.size() > 4096 || !IsUtf8(value))
            return Refused("A field is too long or not readable text.");
    }
    // Comes before the database lookups and the deliberately slow password hash, so an address
    // over its limit causes neither.
    if (!perAddress_.Take(caller.address, api_.GuardNowMs())) {
        spdlog::warn("refused (registration): too many registrations from {}", caller.address);
        ApiReply r =
            Html(429, "Registration failed",
                 "<p>Too many accounts were registered from your address. Please try again later.</p>");
        r.event = "register_limited";
        return r;
    }
    if (kind == "register") return SubmitEmail(form);
    const int provider = ProviderOf(kind);
    if (provider < 0) return Html(404, "Not found", "");
    return SubmitProvider(provider, form);
}

ApiReply Registration::SubmitEmail(const FormFields& form) const {
    NewAccount account;
    account.email = NormaliseEmail(Field(form, "email"));
    const std::string password = Field(form, "password");
    // Works on the normalised address, the same form that is looked up and stored.
    if (account.email.find('@') == std::string::npos || account.email.size() > 254) {
        return Refused("Please give a valid e-mail address.");
    }
    // The form's minlength binds only browsers; a request sent directly reaches this check without
    // it.
    if (password.size() < 8) return Refused("The password needs at least 8 characters.");
    // Looked up before hashing, so a taken address does not cost an Argon2id run.
    if (store_.FindEmail(account.email)) return Refused("This e-mail address is already registered.");
    account.passwordHash = HashPassword(password);
    account.name = Field(form, "name");
    if (account.name.empty()) account.name = account.email.substr(0, account.email.find('@'));
    account.referrerCode = Field(form, "ref");
    try {
        // Lookup and creation are separate steps, and another request may register the address
        // between them; a DatabaseError here gets the same answer as a taken address.
        store_.Create(account, clock_());
    } catch (const DatabaseError&) {
        return Refused("This e-mail address is already registered.");
    }
    return Html(200, "Account created", "<p>You can now sign in from the game.</p>");
}

ApiReply Registration::SubmitProvider(int provider, const FormFields& form) const {
    const auto claims = game::VerifyIdentity(Field(form, "identity"), api_.config().identitySecret, clock_());
    // The provider in the statement must match the page it was posted to: a Google statement sent
    // to the facebook page is refused.
    if (!claims || claims->provider != provider)
        return Refused("The sign-in statement could not be verified.");
    // Looked up by provider and id together, since two providers may use the same id.
    if (store_.FindProvider(provider, claims->id)) return Refused("This account is already registered.");
    NewAccount account;
    account.provider = provider;
    account.providerId = claims->id;
    // A name typed into the form wins over the one in the statement.
    account.name = Field(form, "name").empty() ? claims->username : Field(form, "name");
    account.referrerCode = Field(form, "ref");
    try {
        store_.Create(account, clock_());
    } catch (const DatabaseError&) {
        return Refused("This account is already registered.");
    }
    return Html(200, "Account created", "<p>You can now sign in from the game.</p>");
}

}  // namespace api
