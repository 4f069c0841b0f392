#include "bvPopup.h"

#include <gtest/gtest.h>

namespace {

struct NavCase {
    const char* url;
    bool allowed;
};

const char* const kGuide = "http://127.0.0.1:8080/ovelta/guide#user-guide";

TEST(GuideNavigation, AddressesAreVettedComponentByComponent)
{
    const NavCase cases[] = {
        // The guide itself, its anchors, queries and pages below it.
        {"http://127.0.0.1:8080/ovelta/guide", true},
        {"http://127.0.0.1:8080/ovelta/guide#codecs", true},
        {"http://127.0.0.1:8080/ovelta/guide?lang=fr", true},
        {"http://127.0.0.1:8080/ovelta/guide/prores.html", true},
        {"HTTP://127.0.0.1:8080/ovelta/guide", true},
        // Text-prefix look-alikes that are other pages or other sites.
        {"http://127.0.0.1:8080/ovelta/guide-evil", false},
        {"http://127.0.0.1:8080/ovelta/guides", false},
        {"http://127.0.0.1:8080/ovelta/guide/../admin", false},
        {"http://127.0.0.1:8080/ovelta/guide/%2e%2e/admin", false},
        {"http://127.0.0.1:8080.evil.example/ovelta/guide", false},
        {"http://127.0.0.1:8080@evil.example/ovelta/guide", false},
        {"http://127.0.0.1:8081/ovelta/guide", false},
        {"https://127.0.0.1:8080/ovelta/guide", false},
        {"http://127.0.0.1/ovelta/guide", false},
        {"http://evil.example/?u=http://127.0.0.1:8080/ovelta/guide", false},
        // The fixed outside services, matched the same way.
        {"https://www.youtube.com/embed/abc123", true},
        {"https://www.youtube.com/embedded", false},
        {"https://www.googletagmanager.com/gtag/js?id=1", true},
        {"https://www.facebook.com/tr?id=1&ev=PageView", true},
        {"https://evil.example/www.facebook.com/tr", false},
        {"https://www.facebook.com/profile", false},
        // Inner addresses of the view.
        {"about:blank", true},
        {"about:blank#top", true},
        {"res://webview/page", true},
        {"javascript:void(0)", true},
        // Anything else leaves the view.
        {"file:///etc/passwd", false},
        {"https://example.org/", false},
        {"", false},
    };
    for (const NavCase& c : cases) {
        EXPECT_EQ(bvGuideNavigationAllowed(c.url, kGuide), c.allowed) << c.url;
    }
}

TEST(GuideNavigation, GuideWithFolderPathMatchesBelowIt)
{
    const char* guide = "https://127.0.0.1/docs/";
    EXPECT_TRUE(bvGuideNavigationAllowed("https://127.0.0.1/docs/a/b.html", guide));
    EXPECT_TRUE(bvGuideNavigationAllowed("https://127.0.0.1:443/docs/", guide));
    EXPECT_FALSE(bvGuideNavigationAllowed("https://127.0.0.1/docsx/", guide));
    EXPECT_FALSE(bvGuideNavigationAllowed("https://127.0.0.1/", guide));
}

}  // namespace
