// Request messages served as a server agent serves them, forms run from
// fixture files: what the script reference may run and with which
// arguments, the sessions the requests leave behind, the error pages, and
// the answers that errors replace.
#include "server/server_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/access/database_layer_maker.h"
#include "data/engine/database_layer_objects.h"
#include "foundation/name_table.h"
#include "foundation/res_string.h"
#include "foundation/startup_switches.h"
#include "objects/application_object.h"
#include "objects/sys_objects.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/webfront/agent_answer.h"
#include "platform/webfront/request_message.h"
#include "server/form_window.h"
#include "server/html_page_stream.h"
#include "server/served_requests_fixture.h"
#include "server/server_install.h"
#include "tests/support/foundation/serving_writer.h"
#include "tests/support/objects/absent_application.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// An application whose `_sys.forms` runs forms, as the agent's does.
class FormsApplication : public AbsentApplication {
 public:
  FormsApplication() : forms(NewSysForms()) {}
  ~FormsApplication() override { forms->Release(); }
  ISupports *GetForms() override { return forms; }
  ISupports *forms;
};

// A framed message without its length word, as the worker hands it over.
std::string Unframed(const std::string &framed) { return framed.substr(4); }

class ServerRequestsTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    // Each session's forms work in a data session of its own.
    InstallDatabaseLayerMaker();
    SetHtmlWriter(&requests_);
    previousMode_ = GetServerModeValue();
    SetServerModeValue(0);
    application_ = std::make_unique<FormsApplication>();
    InstallSysApplication(application_.get());
    home_ = std::filesystem::current_path().string();
    requests_.SetApplicationDirectory(WindowsName(app_.path()));
    ASSERT_TRUE(SetCurrentDirectoryA(WindowsName(app_.path()).c_str()));
  }
  void TearDown() override {
    // The sessions' forms go before the run time checks what was left.
    for (uint32_t id : started_) requests_.DispatchRequest(Unframed(EndSessionMessage(id)));
    requests_.Sessions().SetCurrentForm(nullptr);
    answers_.Take();
    ASSERT_TRUE(SetCurrentDirectoryA(WindowsName(home_).c_str()));
    CVar::Clear(*GetNameEntry(LookupName("_sys")).variable);
    SetApplicationObject(nullptr);
    application_.reset();
    SetServerModeValue(previousMode_);
    InstallDatabaseLayerObjects(nullptr);
    ScriptRuntimeTest::TearDown();
  }

  // The page that answered the message; an empty title with Nothing when
  // no answer came.
  PageStream Serve(const std::string &framed, AnswerRead expected = AnswerRead::Complete) {
    return ServeFramed(requests_, answers_, framed, expected);
  }

  PageStream StartSession(const std::string &reference, uint32_t sessionId) {
    NewSessionRequest request;
    request.scriptReference = reference;
    request.sessionId = sessionId;
    request.userAgent = "TestBrowser/1.0";
    started_.push_back(sessionId);
    return Serve(NewSessionMessage(request));
  }

  PageStream Submit(uint32_t sessionId, const std::string &handle, std::vector<PostedEntry> more = {}) {
    std::vector<PostedEntry> entries{{"session.FormHandle", handle}};
    entries.insert(entries.end(), more.begin(), more.end());
    return Serve(FormRequestMessage("", sessionId, entries));
  }

  static std::string Title(const PageStream &page) { return page.field(PageField::Title); }
  // The page's text without its markup.
  static std::string Text(const PageStream &page) {
    std::string text;
    bool inTag = false;
    for (char c : page.body) {
      if (c == '<') inTag = true;
      if (!inTag && c != '\n' && c != '\t') text += c;
      if (c == '>') inTag = false;
    }
    return text.substr(std::min(text.find_first_not_of(' '), text.size()));
  }
  uint32_t CurrentHandle() {
    return requests_.Sessions().CurrentHandleOf(requests_.Sessions().CurrentForm());
  }
  std::string Resource(UINT id) { return LoadResourceText(id, 127); }
  // What an error page with the text of resource string `id` shows.
  std::string ErrorPageText(UINT id) { return Resource(35495) + " " + Resource(id); }
  // The form handle the page carries.
  static std::string HandleOf(const PageStream &page) {
    const std::string marker = "name=\"session.FormHandle\" value=\"";
    const size_t at = page.body.find(marker);
    if (at == std::string::npos) return "";
    return page.body.substr(at + marker.size(), page.body.find('"', at + marker.size()) - at - marker.size());
  }

  TempDir app_;
  std::unique_ptr<FormsApplication> application_;
  CollectedAnswers answers_;
  ServerRequests requests_{&answers_};
  ScopedHtmlWriter installed_{requests_};  // given back to the idle writer at the end
  std::string home_;
  std::vector<uint32_t> started_;
  int previousMode_ = -1;
};

// The form shows what it was given (a missing argument shows false). A
// script's arguments reach the function of the script's name; which of
// them are numbers the command's own tests show.
constexpr char kArgumentsForm[] =
    "function args(a, b, c) {\n"
    "  f = new Form(\"args\")\n"
    "  f.title = \"\" + a + \"|\" + b + \"|\" + c\n"
    "  f.open()\n"
    "}\n";

TEST_F(ServerRequestsTest, AScriptReferencePassesItsArgumentsAsData) {
  app_.write("args.js", kArgumentsForm);
  struct Case {
    const char *reference;
    const char *title;
  } cases[] = {
      {"args.js(5,'a,b')", "5|a,b|false"},
      // An argument that no separator ends is dropped.
      {"args.js(5", "false|false|false"},
      {"args.js(x y,-1.5,)", "x y|-1.50|"},  // a number, in the number format
      // Quotes end where the same quote comes next; nothing in them is code.
      {"args.js('\\',');evil();//')", "\\|);evil();//|false"},
      {"args.js(\"a\"\"b\",1)", "a|b\"|1"},
  };
  uint32_t session = 100;
  for (const Case &c : cases) {
    const PageStream page = StartSession(c.reference, ++session);
    EXPECT_EQ(Title(page), c.title) << c.reference << "\n" << page.body;
  }
}

}  // namespace

namespace {

// A form whose submit runs `onSubmit` (statements of a code block on the
// form).
std::string SubmittedForm(const std::string &title, const std::string &onSubmit) {
  return "f = new Form(\"" + title + "\")\n"
         "f.title = \"" + title + "\"\n"
         "f.onServerSubmit = {; " + onSubmit + "}\n"
         "f.open()\n";
}

TEST_F(ServerRequestsTest, ASessionLivesWhileItsScriptLeftAFormToShow) {
  app_.write("noform.js", "x = 1\n");
  app_.write("plain.jfm", SubmittedForm("Plain", "this.title = \"Submitted\""));
  // Opening no form answers nothing and keeps no session.
  Serve([] {
    NewSessionRequest request;
    request.scriptReference = "noform.js";
    request.sessionId = 1;
    return NewSessionMessage(request);
  }(), AnswerRead::Nothing);
  EXPECT_EQ(requests_.Sessions().Find(1), nullptr);
  EXPECT_EQ(Text(Submit(1, "1")), ErrorPageText(35502));

  EXPECT_EQ(Title(StartSession("plain.jfm", 2)), "Plain");
  const std::string handle = std::to_string(CurrentHandle());
  EXPECT_NE(handle, "0");
  const PageStream submitted = Submit(2, handle);
  EXPECT_EQ(Title(submitted), "Submitted") << Text(submitted);
  struct Case {
    const char *what;
    uint32_t session;
    std::string handle;
    UINT page;
  } cases[] = {
      {"handle 0", 2, "0", 35506},
      {"another session", 3, handle, 35502},
      {"a handle no form holds", 2, "999", 35502},
      {"no handle at all", 2, "x", 35502},
  };
  for (const Case &c : cases) EXPECT_EQ(Text(Submit(c.session, c.handle)), ErrorPageText(c.page)) << c.what;
  // A form request without the handle field.
  EXPECT_EQ(Text(Serve(FormRequestMessage("", 2, {{"other", "1"}}))), ErrorPageText(35502));

  // Ending the session releases its form; its handle reaches nothing.
  Serve(EndSessionMessage(2), AnswerRead::Nothing);
  EXPECT_EQ(requests_.Sessions().Find(2), nullptr);
  EXPECT_EQ(Text(Submit(2, handle)), ErrorPageText(35502));
}

// Two browser users run the same form, which names itself: each keeps their
// own, and an error page shown to one never carries the other's handle.
TEST_F(ServerRequestsTest, TwoSessionsRunningANamedFormKeepTheirOwn) {
  app_.write("orders.jfm", SubmittedForm("Orders", "this.title = this.title + \"+\""));
  ASSERT_EQ(Title(StartSession("orders.jfm", 4)), "Orders");
  const std::string first = std::to_string(CurrentHandle());
  ASSERT_EQ(Title(StartSession("orders.jfm", 5)), "Orders");
  const std::string second = std::to_string(CurrentHandle());
  EXPECT_EQ(Title(Submit(4, first)), "Orders+");
  EXPECT_EQ(Title(Submit(5, second)), "Orders+");
  const PageStream refused = Submit(4, second);
  EXPECT_EQ(Text(refused), ErrorPageText(35502));
  EXPECT_EQ(HandleOf(refused), "0");
  EXPECT_EQ(Title(Submit(4, first)), "Orders++");
}

// An agent asked to close ends its live sessions first: their forms are
// released (a property of one held a value that was otherwise never freed).
TEST_F(ServerRequestsTest, ClosingTheAgentEndsTheSessionsStillLive) {
  app_.write("kept.jfm", "f = new Form()\nf.title = \"Kept\"\nf.marker = \"kept\"\nf.open()\n");
  for (uint32_t id : {4u, 5u}) ASSERT_EQ(Title(StartSession("kept.jfm", id)), "Kept");
  ASSERT_NE(requests_.Sessions().Find(4), nullptr);
  Serve(CloseServerMessage(), AnswerRead::Nothing);
  EXPECT_TRUE(requests_.Sessions().SessionIds().empty());
  EXPECT_EQ(requests_.Sessions().Find(4), nullptr);
}

TEST_F(ServerRequestsTest, OnlyScriptsInsideTheApplicationFolderRun) {
  app_.write("inside/f.jfm", SubmittedForm("Inside", ""));
  TempDir outside;
  outside.write("f.jfm", SubmittedForm("Outside", ""));
  EXPECT_EQ(Title(StartSession("inside/f.jfm", 1)), "Inside");
  const std::string escape = "../" + std::filesystem::path(outside.path()).filename().string() + "/f.jfm";
  for (const std::string &reference : {escape, WindowsName(outside / "f.jfm"), std::string("/etc/passwd")}) {
    EXPECT_EQ(Text(StartSession(reference, 2)), ErrorPageText(35502)) << reference;
    EXPECT_EQ(requests_.Sessions().Find(2), nullptr) << reference;
  }
}

TEST_F(ServerRequestsTest, AnErrorReplacesThePageAndTheDirectoryComesBack) {
  app_.write("sub/broken.jfm", SubmittedForm("Broken", "x = undefinedName + 1"));
  app_.write("sub/thrown.jfm", SubmittedForm("Thrown", "e = new Exception(); e.message = \"boom\"; throw e"));
  app_.write("sub/gone.jfm", SubmittedForm("Gone", "this.release()"));
  char before[MAX_PATH];
  GetCurrentDirectoryA(sizeof before, before);
  struct Case {
    const char *form;
    std::string text;  // a part of the one page that answers the submit
  } cases[] = {
      // The error's message page comes instead of the form's page, not
      // before it.
      {"sub/broken.jfm", "undefinedName"},
      {"sub/thrown.jfm", "boom"},
      {"sub/gone.jfm", ErrorPageText(35503)},
  };
  uint32_t session = 10;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form);
    StartSession(c.form, ++session);
    const PageStream page = Submit(session, std::to_string(CurrentHandle()));
    EXPECT_NE(Text(page).find(c.text), std::string::npos) << Text(page);
    char after[MAX_PATH];
    GetCurrentDirectoryA(sizeof after, after);
    EXPECT_STREQ(after, before);
  }
  // A script exception that nothing caught: the script-error page.
  app_.write("sub/throws.js", "e = new Exception()\ne.message = \"uncaught\"\nthrow e\n");
  const PageStream page = StartSession("sub/throws.js", 20);
  EXPECT_EQ(Title(page), Resource(20540));
  EXPECT_NE(Text(page).find("uncaught"), std::string::npos) << Text(page);
  char after[MAX_PATH];
  GetCurrentDirectoryA(sizeof after, after);
  EXPECT_STREQ(after, before);
}

}  // namespace

namespace {

// The page names its form's background by an address of its session; the
// image request that follows gets the picture, and only from that session.
TEST_F(ServerRequestsTest, APageBackgroundIsAskedForAsAnImageOfItsSession) {
  // A one-pixel GIF.
  const std::string gif("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0!\xf9\x04\x01\0\0\0\0"
                        ",\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;",
                        43);
  app_.write("back.gif", gif);
  app_.write("back.jfm", "f = new Form(\"back\")\nf.background = \"filename back.gif\"\nf.open()\n");
  const PageStream page = StartSession("back.jfm", 30);
  const std::string address = page.field(PageField::BackgroundImage);
  ASSERT_EQ(address.rfind("velmosrv.vqx?op=i_background+0+0&sessionID=30&", 0), 0u) << address << Text(page);
  const std::string query = address.substr(address.find('?') + 1);
  const auto answer = [&](const std::string &text) {
    requests_.DispatchRequest(Unframed(ImageRequestMessage(text)));
    return answers_.Take();
  };
  const std::string answered = answer(query);
  BufferedAnswer bytes(answered);
  ImageAnswer image;
  ASSERT_EQ(ReadImageAnswer(bytes, image, 1 << 20), AnswerRead::Complete);
  EXPECT_EQ(image.type, "gif");
  EXPECT_EQ(image.bytes, gif);
  std::string otherSession = query;
  otherSession.replace(otherSession.find("sessionID=30"), 12, "sessionID=31");
  EXPECT_EQ(answer(otherSession), "") << "no answer for another session";
}

}  // namespace

namespace {

// The page's client script: the form class's exported methods, then its
// onLoad function, which the trailer calls. Both are read from the class's
// source file, which its FROM clause names.
TEST_F(ServerRequestsTest, APageCarriesTheExportedMethodsAndCallsItsOnLoad) {
  app_.write("client.jfm",
             "f = new ClientForm()\r\n"
             "f.open()\r\n"
             "class ClientForm extends Form(\"client\") from \"client.jfm\" {\r\n"
             "   this.onLoad = class::Greet\r\n"
             "   this.b = new CheckBox(this, \"b\")\r\n"
             "\r\n"
             "   function Greet()\r\n"
             "   {\r\n"
             "      // {Export}\r\n"
             "   }\r\n"
             "   function Helper()\r\n"
             "   {\r\n"
             "      return 1\r\n"
             "   }\r\n"
             "}\r\n");
  const PageStream page = StartSession("client.jfm", 40);
  const std::string script = page.field(PageField::ClientScript);
  EXPECT_NE(script.find("function Greet()"), std::string::npos) << script << Text(page);
  EXPECT_EQ(script.find("function Helper()"), std::string::npos) << script;
  EXPECT_NE(page.body.find("<script = javascript>Greet();</script>"), std::string::npos) << page.body;
}

}  // namespace

namespace {

// Forms A, B and C of one session: a released form gives way to the nearest
// form before it, else the one after it, and its handle reaches nothing.
TEST_F(ServerRequestsTest, AReleasedFormGivesWayToItsNeighbourInTheSession) {
  std::string source;
  for (const char *name : {"A", "B", "C"})
    source += std::string("f = new Form(\"") + name + "\")\nf.title = \"" + name +
              "\"\nf.onServerSubmit = {; this.release()}\nf.open()\n";
  app_.write("three.jfm", source);
  EXPECT_EQ(Title(StartSession("three.jfm", 50)), "C");
  ServerSession *session = requests_.Sessions().Find(50);
  ASSERT_NE(session, nullptr);
  ASSERT_EQ(session->forms.size(), 3u);
  std::vector<std::string> handles;
  for (const ServerSessionForm &entry : session->forms) handles.push_back(std::to_string(entry.handle));
  EXPECT_EQ(Title(Submit(50, handles[2])), "B") << "C went";
  EXPECT_EQ(Title(Submit(50, handles[0])), "B") << "A, the first, went";
  EXPECT_EQ(Text(Submit(50, handles[0])), ErrorPageText(35502));
  EXPECT_EQ(Text(Submit(50, handles[1])), ErrorPageText(35503)) << "B went and no form is left";
}

}  // namespace

namespace {

// A form class's own method as its submit handler: the posted event runs it,
// and it calls another method of its class, after the run that opened the
// form is over, from a later request; whether or not the class names its
// file.
TEST_F(ServerRequestsTest, AClassMethodHandlesASubmitOfALaterRequest) {
  struct Case {
    const char *file, *classLine;
  } cases[] = {
      {"classy.jfm", "class Classy extends Form(\"classy\") {\n"},
      {"named.jfm", "class Classy extends Form(\"classy\") from \"named.jfm\" {\n"},
  };
  uint32_t session = 60;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    app_.write(c.file, std::string("f = new Classy()\n"
                                   "f.open()\n") +
                           c.classLine +
                           "   this.title = \"Waiting\"\n"
                           "   this.onServerSubmit = class::onServerSubmit\n"
                           "   function onServerSubmit()\n"
                           "   {\n"
                           "      this.title = this.Stamp() + this.title\n"
                           "   }\n"
                           "   function Stamp()\n"
                           "   {\n"
                           "      return \"Submitted after \"\n"
                           "   }\n"
                           "}\n");
    const PageStream page = StartSession(c.file, ++session);
    ASSERT_EQ(Title(page), "Waiting") << Text(page);
    const std::string handle = std::to_string(CurrentHandle());
    const PageStream submitted = Submit(session, handle);
    EXPECT_EQ(Title(submitted), "Submitted after Waiting") << Text(submitted);
    EXPECT_EQ(Title(Submit(session, handle)), "Submitted after Submitted after Waiting") << "and again";
  }
}

}  // namespace

namespace {

// Menus have no page: a served form whose constructor builds a menu bar
// sends the page it sends without one.
TEST_F(ServerRequestsTest, AFormThatBuildsAMenuServesThePageItServesWithout) {
  const std::string head = "class Shown extends Form {\n  this.title = \"Shown\"\n  this.go = new Button(this, \"go\")\n";
  const std::string tail = "}\nf = new Shown()\nf.open()\n";
  app_.write("plain.jfm", head + tail);
  app_.write("menu.jfm", head +
                             "  this.root = new Menu(this, \"root\")\n"
                             "  new Menu(this.root, \"File\")\n"
                             "  new Menu(this.root.File, \"Exit\")\n"
                             "  this.root.File.Exit.ShortCut = \"CTRL+Q\"\n" +
                             tail);
  // A menu bar naming its Edit item, and a popup as the form's context menu.
  app_.write("bar.jfm", head +
                            "  this.bar = new MenuBar(this, \"bar\")\n"
                            "  new Menu(this.bar, \"Edit\")\n"
                            "  new Menu(this.bar.Edit, \"Copy\")\n"
                            "  this.bar.EditCopyMenu = this.bar.Edit.Copy\n"
                            "  this.ctx = new Popup(this, \"ctx\")\n"
                            "  new Menu(this.ctx, \"Undo\")\n"
                            "  this.PopupMenu = this.ctx\n" +
                            tail);
  const PageStream plain = StartSession("plain.jfm", 1);
  const PageStream withMenu = StartSession("menu.jfm", 2);
  const PageStream withBar = StartSession("bar.jfm", 3);
  EXPECT_EQ(Title(withMenu), "Shown") << withMenu.body;
  // The pages differ in the form's handle alone.
  const auto withoutHandle = [](std::string body) {
    const std::string mark = "FormHandle\" value=\"";
    const size_t at = body.find(mark);
    if (at != std::string::npos) body.erase(at + mark.size(), body.find('"', at + mark.size()) - at - mark.size());
    return body;
  };
  EXPECT_EQ(withoutHandle(withMenu.body), withoutHandle(plain.body));
  EXPECT_EQ(withoutHandle(withBar.body), withoutHandle(plain.body));
  EXPECT_NE(withMenu.body.find("pushbutton"), std::string::npos);
}

}  // namespace

namespace {

// A form as the designer writes it: each control made in its member's
// assignment, none named by a line of its own. The page, the posted values
// and the client scripts know each control by its member.
constexpr char kMemberNamedForm[] =
    "f = new Members()\r\n"
    "f.open()\r\n"
    "class Members extends Form from \"members.jfm\" {\r\n"
    "   with (this.button1 = new Button(this)){\r\n"
    "      left = 1; top = 1; width = 12; height = 1\r\n"
    "      onServerClick = class::BUTTON1_onServerClick\r\n"
    "   }\r\n"
    "   with (this.TOTAL = new Text(this)){\r\n"
    "      left = 1; top = 3; width = 12; height = 1\r\n"
    "      value = \"0\"\r\n"
    "      onChange = class::TOTAL_onChange\r\n"
    "   }\r\n"
    "   with (this.button2 = new Button(this)){\r\n"
    "      left = 14; top = 1; width = 12; height = 1\r\n"
    "      text = \"Clear\"\r\n"
    "      onServerClick = class::BUTTON2_onServerClick\r\n"
    "   }\r\n"
    "\r\n"
    "   function BUTTON1_onServerClick()\r\n"
    "   {\r\n"
    "      this.form.TOTAL.value = this.form.TOTAL.value + \"+\" + this.name\r\n"
    "   }\r\n"
    "   function BUTTON2_onServerClick()\r\n"
    "   {\r\n"
    "      this.form.TOTAL.value = \"\"\r\n"
    "   }\r\n"
    "   function TOTAL_onChange()\r\n"
    "   {\r\n"
    "      return true\r\n"
    "   }\r\n"
    "}\r\n";

TEST_F(ServerRequestsTest, AControlGoesByTheMemberThatHoldsIt) {
  app_.write("members.jfm", kMemberNamedForm);
  const PageStream page = StartSession("members.jfm", 70);
  for (const char *fragment : {"value=\"Button1\"", "name=\"TOTAL\"", "value=\"Clear\""})
    EXPECT_NE(page.body.find(fragment), std::string::npos) << fragment << "\n" << page.body;
  EXPECT_EQ(page.body.find("text1"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("document.forms[0].TOTAL.TOTAL_onChange=TOTAL_onChange"), std::string::npos)
      << page.body;
  // The posted value reaches TOTAL and the pressed caption its button,
  // which reads its own name as its member's.
  const PageStream pressed =
      Serve(FormRequestMessage("Button1", 70, {{"session.FormHandle", HandleOf(page)}, {"TOTAL", "41"}}));
  EXPECT_NE(pressed.body.find("name=\"TOTAL\" maxLength"), std::string::npos) << pressed.body;
  EXPECT_NE(pressed.body.find("value=\"41+button1\""), std::string::npos) << pressed.body;
  const PageStream cleared =
      Serve(FormRequestMessage("Clear", 70, {{"session.FormHandle", HandleOf(pressed)}, {"TOTAL", "41"}}));
  EXPECT_NE(cleared.body.find("name=\"TOTAL\" maxLength=4096 value=\"\""), std::string::npos) << cleared.body;
}

}  // namespace

namespace {

// A form file of functions only runs its function named like the file; the
// form it opens sends its onLoad function (no exported method) with the
// page, and the trailer calls it.
TEST_F(ServerRequestsTest, AFileOfFunctionsRunsTheFunctionOfItsName) {
  app_.write("greet.jfm",
             "function greet(who)\r\n"
             "{\r\n"
             "   f = new GreetForm()\r\n"
             "   f.title = \"Greet \" + who\r\n"
             "   f.open()\r\n"
             "}\r\n"
             "class GreetForm extends Form from \"greet.jfm\" {\r\n"
             "   this.onLoad = class::SayHello\r\n"
             "   this.ok = new Button(this)\r\n"
             "   function SayHello()\r\n"
             "   {\r\n"
             "      window.status = \"hello\"\r\n"
             "   }\r\n"
             "}\r\n");
  for (uint32_t session : {80u, 81u}) {  // compiled, then loaded from its object file
    const PageStream page = StartSession("greet.jfm('you')", session);
    EXPECT_EQ(Title(page), "Greet you") << Text(page);
    const std::string script = page.field(PageField::ClientScript);
    EXPECT_NE(script.find("function SayHello()"), std::string::npos) << script;
    EXPECT_NE(page.body.find("<script = javascript>SayHello();</script>"), std::string::npos) << page.body;
  }
}

}  // namespace
