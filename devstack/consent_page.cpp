/*
 * Builds the HTML for the account chooser and the error page and returns it as UTF-8 bytes.
 * consentPage() and errorPage() each put together a body and pass it to page(), which wraps it in
 * the shared head, style and footer. Escaping is split along that line: page() escapes the title
 * but inserts the body as it stands, so whatever builds a body must escape the values it puts in.
 * The chooser's form posts "request", "email" and "decision" to the path the caller names.
 */
#include "consent_page.h"

using namespace Qt::StringLiterals;

namespace velmo::devstack {

namespace {

// Goes unescaped into the style element of the page, so it must not contain a closing style tag,
// and the raw literal ends at the first closing parenthesis followed by a double quote. The -36px
// side margin of .accounts cancels the card's padding so that the row borders reach the card's
// edges; the 36px padding on label moves the row content back in line.
const QString kStyle =
    uR"(
*{box-sizing:border-box}
body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;
 background:#f0f4f9;font-family:"Google Sans",Roboto,"Segoe UI",Arial,sans-serif;color:#1f1f1f}
.card{width:460px;max-width:calc(100vw - 32px);background:#fff;border-radius:28px;
 padding:36px 36px 28px;box-shadow:0 1px 3px rgba(60,64,67,.15),0 4px 24px rgba(60,64,67,.08)}
.brand{display:flex;align-items:center;gap:10px;font-size:14px;color:#444746}
.logo{width:22px;height:22px;border-radius:50%;
 background:conic-gradient(#4285f4 0 25%,#34a853 0 50%,#fbbc05 0 75%,#ea4335 0)}
h1{font-size:28px;font-weight:400;margin:22px 0 6px}
.sub{font-size:15px;color:#444746;margin:0 0 22px}
.sub b{color:#0b57d0;font-weight:500}
.accounts{border-top:1px solid #e3e3e3;margin:0 -36px}
label{display:flex;align-items:center;gap:14px;padding:12px 36px;cursor:pointer;
 border-bottom:1px solid #e3e3e3}
label:hover{background:#f6f8fc}
input[type=radio]{accent-color:#0b57d0;width:18px;height:18px;margin:0}
.avatar{width:40px;height:40px;border-radius:50%;flex:none;display:flex;align-items:center;
 justify-content:center;background:#c2e7ff;color:#001d35;font-weight:500}
.avatar img{width:40px;height:40px;border-radius:50%}
.who{min-width:0}
.name{font-size:15px;font-weight:500}
.native{color:#747775;font-weight:400;margin-left:6px}
.mail,.pos{font-size:13px;color:#444746;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.pos{color:#747775}
.note{font-size:13px;color:#444746;margin:20px 0 0;line-height:1.5}
.actions{display:flex;flex-direction:row-reverse;gap:10px;margin-top:22px}
button{font:inherit;font-size:14px;font-weight:500;border-radius:20px;padding:10px 24px;
 cursor:pointer;border:0;outline:none}
button:focus-visible{box-shadow:0 0 0 3px #a8c7fa}
.deny{background:transparent;color:#0b57d0}
.deny:hover{background:#f0f4fd}
.approve{background:#0b57d0;color:#fff}
.approve:hover{background:#0842a0;box-shadow:0 1px 3px rgba(0,0,0,.2)}
footer{margin-top:24px;font-size:12px;color:#747775;text-align:center}
)"_s;

// Gives at most two capitals: "Ada King Byron" collects "AKB" and is cut to "AK", and a single
// word gives one letter. An empty name gives an empty string.
QString initials(const QString& name) {
    QString result;
    for (const QString& part : name.split(u' ', Qt::SkipEmptyParts)) {
        // front() needs a non-empty part; SkipEmptyParts ensures that even with doubled or leading
        // spaces.
        result += part.front().toUpper();
    }
    return result.left(2);
}

// Takes the title as plain text and the body as finished HTML; escaping the body here would show
// its tags as text.
QByteArray page(const QString& title, const QString& body) {
    const QString html =
        u"<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
        "<title>"_s +
        title.toHtmlEscaped() + u"</title><style>"_s + kStyle +
        u"</style></head><body><main class=\"card\">"_s + body +
        u"<footer>Velmo devstack · local stand-in for Google sign-in</footer>"
        "</main></body></html>"_s;
    // The encoding has to agree with the charset named in the head, since the footer and names can
    // hold non-ASCII characters.
    return html.toUtf8();
}

}  // namespace

QByteArray consentPage(const QString& requestId, const QString& decisionPath,
                       const QString& redirectHost, const QList<ConsentAccount>& accounts) {
    QString rows;
    bool first = true;
    for (const ConsentAccount& account : accounts) {
        // Finished HTML in both cases, with the initials or the URL already escaped, so it is
        // added to the row without a second escape.
        const QString avatar =
            account.avatarUrl.isEmpty()
                ? initials(account.name).toHtmlEscaped()
                : u"<img alt=\"\" src=\""_s + account.avatarUrl.toHtmlEscaped() + u"\">"_s;
        // toHtmlEscaped() converts double quotes but not single ones, so these attributes must
        // stay in double quotes. The radios share one name, so the browser sends a single address,
        // and checking the first row means that approving without a choice still sends one.
        rows += u"<label><input type=\"radio\" name=\"email\" value=\""_s +
                account.email.toHtmlEscaped() + u'"' + (first ? u" checked"_s : QString()) +
                u"><span class=\"avatar\">"_s + avatar +
                u"</span><span class=\"who\"><div class=\"name\">"_s +
                account.name.toHtmlEscaped() + u"<span class=\"native\">"_s +
                account.nativeName.toHtmlEscaped() + u"</span></div><div class=\"mail\">"_s +
                account.email.toHtmlEscaped() + u"</div><div class=\"pos\">"_s +
                account.position.toHtmlEscaped() + u"</div></span></label>"_s;
        first = false;
    }
    const QString body =
        u"<div class=\"brand\"><span class=\"logo\"></span>Sign in with Google</div>"
        "<h1>Choose an account</h1><p class=\"sub\">to continue to <b>Velmo Desktop</b></p>"
        "<form method=\"post\" action=\""_s +
        decisionPath.toHtmlEscaped() + u"\"><input type=\"hidden\" name=\"request\" value=\""_s +
        requestId.toHtmlEscaped() + u"\"><div class=\"accounts\">"_s + rows +
        u"</div><p class=\"note\">Velmo Desktop will receive your name, e-mail address and "
        "profile picture. You will be sent back to the application at "_s +
        redirectHost.toHtmlEscaped() +
        u".</p><div class=\"actions\">"
        // Approve comes first so that Enter approves; the row is laid out right to left.
        "<button class=\"approve\" name=\"decision\" value=\"approve\">Approve</button>"
        "<button class=\"deny\" name=\"decision\" value=\"deny\">Deny</button>"
        "</div></form>"_s;
    return page(u"Sign in – Google Accounts"_s, body);
}

// Takes both arguments as plain text. The title is used twice, and each use is escaped once: here
// for the heading and in page() for the title element.
QByteArray errorPage(const QString& title, const QString& detail) {
    return page(title,
                u"<div class=\"brand\"><span class=\"logo\"></span>Sign in with Google"
                "</div><h1>"_s +
                    title.toHtmlEscaped() + u"</h1><p class=\"sub\">"_s + detail.toHtmlEscaped() +
                    u"</p>"_s);
}

}  // namespace velmo::devstack
