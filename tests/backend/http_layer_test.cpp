// The request layer over the engine's HTTP client, against a local HTTP server on 127.0.0.1.
#include "backend/client_fixture.h"
#include "backend/download_handler_json.h"
#include "backend/u_web_request_creator.h"
#include "backend/u_web_response.h"
#include "engine/http/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

namespace game {

// Declared outside the unnamed namespace together with its from_json, which argument-dependent
// lookup finds because both live in the same namespace.
struct NameProbe {
    std::string name;
};
void from_json(const OrderedJson& j, NameProbe& r) {
    r.name = ReadText(j, "name");
}

namespace {

// A local server whose handlers record what they received.
class LocalServer {
  public:
    // Binding comes before the thread starts, so port_ is known to url() at once. The wait at the
    // end keeps a test from sending, and the destructor from calling stop, before the server loop
    // runs.
    LocalServer() {
        server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            // httplib puts the fields of a multipart form apart from the plain body, so the name
            // field is written back as text: a form with name Ann is recorded as "name=Ann".
            lastBody = req.is_multipart_form_data() ? "name=" + req.get_file_value("name").content : req.body;
            lastContentType = req.get_header_value("Content-Type");
            // The headers are counted as well as read, because get_header_value returns a single
            // value and would hide a second authorization header.
            authorizationCount = req.get_header_value_count("authorization");
            lastAuthorization = req.get_header_value("authorization");
            res.set_content("ok", "text/plain");
        });
        server_.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
                const std::string body = "{\"name\":\"Zoë\"}";
                // Each write goes out as a chunk of its own, so the receiver has to join bytes
                // before it can treat them as UTF-8.
                for (char c : body) sink.write(&c, 1);  // "ë" is split over two chunks
                sink.done();
                return true;
            });
        });
        server_.Get("/whole", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"name\":\"Zoë\"}", "application/json");
            res.set_header("X-Extra", "yes");
        });
        server_.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    std::mutex mutex_;
    std::string lastBody, lastContentType, lastAuthorization;
    std::size_t authorizationCount = 0;

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Sends the request and pumps the client from the test's own thread until it is done, for at most
// 5000 rounds of a millisecond or more. The ASSERT only leaves this helper, so after a timeout the
// calling test still runs on with an unfinished request.
void Complete(engine::HttpClient& client, const RequestPtr& request) {
    client.Send(request);
    for (int i = 0; i < 5000 && !request->isDone(); ++i) {
        client.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(request->isDone());
}

// Members are destroyed in reverse order, so the client goes away while the server is still
// running.
class HttpLayerTest : public ::testing::Test {
  protected:
    LocalServer server;
    engine::HttpClient client;
};

TEST_F(HttpLayerTest, JsonPostsCarryTheContentTypeAndAtMostOneBearerHeader) {
    struct Case {
        std::optional<std::string> json;
        std::optional<std::string> token;
        std::string body;
        std::string authorization;
    };
    // The cases are an absent body and token, empty ones, and real ones. Absent and empty must
    // look the same to the server, and the content type is sent in all three.
    for (const Case& c : {Case{std::nullopt, std::nullopt, "", ""}, Case{"", "", "", ""},
                          Case{"{\"a\":1}", "tok", "{\"a\":1}", "Bearer tok"}}) {
        auto request = UWebRequestCreator::PostJson(server.url("/echo"), c.json,
                                                    std::make_shared<DownloadHandlerJson>(), c.token);
        EXPECT_EQ(request->method(), "POST");
        Complete(client, request);
        // The echo handler writes these fields on a server thread, so they are read under the same
        // mutex. The lock ends with the loop body, before the next request needs it.
        std::lock_guard lock(server.mutex_);
        EXPECT_EQ(server.lastBody, c.body);
        EXPECT_EQ(server.lastContentType, "application/json; charset=utf-8");
        EXPECT_EQ(server.lastAuthorization, c.authorization);
        // The expected count follows from the expected text: "Bearer tok" means exactly one
        // header, an empty text means none at all.
        EXPECT_EQ(server.authorizationCount, c.authorization.empty() ? 0u : 1u);
        EXPECT_EQ(DownloadHandlerJson::GetContent(request.get()), "ok");
    }
}

TEST_F(HttpLayerTest, RawAndFormBodiesAreSentAsGiven) {
    auto raw = UWebRequestCreator::PostRequest(server.url("/echo"),
                                               std::optional<std::vector<std::uint8_t>>({0, 1, 255}),
                                               std::make_shared<DownloadHandlerJson>());
    Complete(client, raw);
    // The explicit length of 3 is needed: built from the bare literal, the string would end at the
    // leading zero byte and compare as empty.
    EXPECT_EQ(server.lastBody, std::string("\0\1\xff", 3));
    WebForm form;
    form.AddField("name", "Ann");
    auto posted =
        UWebRequestCreator::PostRequest(server.url("/echo"), &form, std::make_shared<DownloadHandlerJson>());
    Complete(client, posted);
    // A match of rfind at position 0 is a starts-with test. The boundary after the prefix is left
    // out of the comparison.
    EXPECT_EQ(server.lastContentType.rfind("multipart/form-data; boundary=", 0), 0u);
    EXPECT_EQ(server.lastBody, "name=Ann");
    WebForm emptyForm;
    // A form without fields and a null form both yield no bytes at all, rather than an empty
    // vector.
    EXPECT_FALSE(UWebRequestCreator::FormDataToByte(&emptyForm));
    EXPECT_FALSE(UWebRequestCreator::FormDataToByte(nullptr));
}

TEST_F(HttpLayerTest, ChunkedAndWholeBodiesGiveTheSameText) {
    auto chunked =
        UWebRequestCreator::GetRequest(server.url("/chunked"), std::make_shared<DownloadHandlerJson>());
    auto whole =
        UWebRequestCreator::GetRequest(server.url("/whole"), std::make_shared<DownloadHandlerJson>());
    // One request is run to its end before the other is sent, so the two bodies arrive separately
    // and only the way they were transferred differs.
    Complete(client, chunked);
    Complete(client, whole);
    EXPECT_EQ(DownloadHandlerJson::GetContent(chunked.get()), "{\"name\":\"Zoë\"}");
    EXPECT_EQ(DownloadHandlerJson::GetContent(chunked.get()), DownloadHandlerJson::GetContent(whole.get()));
    EXPECT_EQ(whole->responseCode(), 200);
    // The server sent this header as X-Extra, so the lookup must ignore case.
    EXPECT_EQ(whole->GetResponseHeader("x-extra"), "yes");
    // The text has 14 characters but 15 bytes, because "ë" takes two bytes in UTF-8. The header
    // and the handler's contentLength both count bytes.
    EXPECT_EQ(whole->GetResponseHeader("Content-Length"), "15");
    auto& handler = engine::DownloadHandlerOf<DownloadHandlerJson>(whole.get());
    EXPECT_EQ(handler.contentLength(), 15u);
    // This handler offers its content as text or parsed JSON only, so the raw data accessor stays
    // empty even after a successful download.
    EXPECT_FALSE(handler.GetData());
    EXPECT_EQ(handler.GetJson<NameProbe>().name, "Zoë");
}

TEST_F(HttpLayerTest, NoBodyLeavesTheTextAbsentAndErrorsKeepTheBody) {
    auto empty =
        UWebRequestCreator::GetRequest(server.url("/empty"), std::make_shared<DownloadHandlerJson>());
    Complete(client, empty);
    // A 204 carries no body, and the text is then nullopt, which a caller can tell apart from an
    // empty string.
    EXPECT_EQ(DownloadHandlerJson::GetContent(empty.get()), std::nullopt);
    EXPECT_EQ(empty->downloadHandler->GetText(), std::nullopt);

    auto missing =
        UWebRequestCreator::GetRequest(server.url("/missing"), std::make_shared<DownloadHandlerJson>());
    Complete(client, missing);
    EXPECT_EQ(missing->responseCode(), 404);
    // A 404 sets the error text, yet the guarded access still returns the body. Only a transport
    // error, covered by the next test, makes it throw.
    EXPECT_FALSE(missing->error().empty());
    EXPECT_EQ(DownloadHandlerJson::GetContent(missing.get()), "not here");

    // Without a handler argument the request still gets one that gathers the body as text.
    auto buffered = UWebRequestCreator::GetRequest(server.url("/whole"));
    Complete(client, buffered);
    EXPECT_EQ(buffered->downloadHandler->GetText(), "{\"name\":\"Zoë\"}");
}

// GetContent must throw in four situations: the request is unfinished, the connection failed, the
// request is null, or its handler is of another type.
TEST_F(HttpLayerTest, TransportErrorsAndWrongHandlersFailTheGuardedAccess) {
    auto refused =
        UWebRequestCreator::GetRequest("http://127.0.0.1:" + std::to_string(rftest::ClosedPort()) + "/",
                                       std::make_shared<DownloadHandlerJson>());
    EXPECT_THROW(DownloadHandlerJson::GetContent(refused.get()), engine::HttpAccessError);  // not finished
    Complete(client, refused);
    EXPECT_EQ(refused->result(), engine::HttpRequest::Result::ConnectionError);
    EXPECT_THROW(DownloadHandlerJson::GetContent(refused.get()), engine::HttpAccessError);
    EXPECT_THROW(DownloadHandlerJson::GetContent(nullptr), engine::HttpAccessError);
    // This request succeeds, so the type of its handler is the only thing left that can cause the
    // throw.
    auto buffered = UWebRequestCreator::GetRequest(server.url("/whole"));
    Complete(client, buffered);
    EXPECT_THROW(DownloadHandlerJson::GetContent(buffered.get()), engine::HttpAccessError);
}

// Drives the handler by hand in the order a download would: length, data, completion. A null
// pointer or a zero length returns false, even when the other argument is usable.
TEST(DownloadHandlerJson, EmptyChunksStopTheDownloadAndLengthPresizesTheBuffer) {
    DownloadHandlerJson handler;
    const std::uint8_t byte = 'x';
    EXPECT_FALSE(handler.ReceiveData(nullptr, 4));
    EXPECT_FALSE(handler.ReceiveData(&byte, 0));
    handler.ReceiveContentLength(64);
    ASSERT_TRUE(handler.buffer.has_value());
    // Only the capacity is tested, with "at least", because reserve may allocate more than the 64
    // bytes asked for.
    EXPECT_GE(handler.buffer->capacity(), 64u);
    EXPECT_TRUE(handler.ReceiveData(&byte, 1));
    // Completion turns the gathered bytes into jsonString and drops the buffer, so the content is
    // not held twice.
    handler.CompleteContent();
    EXPECT_EQ(handler.jsonString, "x");
    EXPECT_FALSE(handler.buffer.has_value());
}

// The status code plays no part: 500 without an error text is no error, while 200 with the text
// "x" is one. An empty error text counts like an absent one.
TEST(UWebResponse, IsErrorFollowsTheErrorTextOnly) {
    EXPECT_FALSE(UWebResponse<std::string>("u", 500, std::nullopt, "").isError());
    EXPECT_FALSE(UWebResponse<std::string>("u", 404, std::string(), "").isError());
    EXPECT_TRUE(UWebResponse<std::string>("u", 200, std::string("x"), "").isError());
    const UWebResponse<std::string> r("http://h/p", 201, std::nullopt, "body");
    EXPECT_EQ(r.RequestURL(), "http://h/p");
    EXPECT_EQ(r.ResponseCode(), 201);
    EXPECT_EQ(r.GetResponseData(), "body");
}

TEST(UWebRequestCreator, HeadersAreSetInOrderWithLaterNamesReplacingEarlierOnes) {
    auto request = UWebRequestCreator::GetRequest("http://127.0.0.1:1/");
    request->SetRequestHeader("X-A", "1");
    // Names compare without regard to case, so "x-a" replaces the value of the existing "X-A"
    // instead of adding an entry. Three assignments therefore leave two headers, with X-A now "2".
    UWebRequestCreator::SetupRequestHeaders(*request, {{"x-a", "2"}, {"X-B", "3"}});
    ASSERT_EQ(request->requestHeaders().size(), 2u);
    EXPECT_EQ(request->GetRequestHeader("X-A"), "2");
    EXPECT_EQ(request->GetRequestHeader("x-b"), "3");
    EXPECT_EQ(UWebRequestCreator::GetRequest("u", nullptr, std::string())->requestHeaders().size(), 0u);
}

// The first four cases cover a slash on both sides, on one side only, and on neither. The last
// shows that an empty path leaves the base as it is, with its slash.
TEST(JoinUrl, OneSlashBetweenTheBaseAndThePathWhateverEitherCarries) {
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"http://h:8080/", "/api/game"}, "http://h:8080/api/game"},
        {{"http://h:8080", "/api/game"}, "http://h:8080/api/game"},
        {{"http://h:8080/", "auth/google"}, "http://h:8080/auth/google"},
        {{"http://h:8080", "auth/google"}, "http://h:8080/auth/google"},
        {{"http://h:8080/", ""}, "http://h:8080/"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(JoinUrl(in.first, in.second), out) << in.first << " + " << in.second;
}

}  // namespace
}  // namespace game
