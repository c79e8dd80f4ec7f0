<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ckb">
  <context>
    <name>Main</name>
    <message>
      <source>direction</source>
      <translation>rtl</translation>
    </message>
    <message>
      <source>DbErr.</source>
      <translation>داتابەیسی بەرنامەکە نەکرایەوە.</translation>
    </message>
    <message>
      <source>Close APP</source>
      <translation>داخستنی بەرنامەکە</translation>
    </message>
    <message>
      <source>OK</source>
      <translation>باشە</translation>
    </message>
    <message>
      <source>Restart Failed.</source>
      <translation>بەرنامەکە نەیتوانی دووبارە دەست پێ بکاتەوە. تکایە خۆت بیکەرەوە.</translation>
    </message>
    <message>
      <source>Library Read Only %1.</source>
      <translation>کتێبخانەکەت پاشەکەوت ناکرێت: بوخچەی %1 یان فایلی کتێبخانەکەی ناوی ناتوانرێت بنووسرێت (تەنها بۆ خوێندنەوەیە، هی بەکارهێنەرێکی ترە، یان لەسەر دیسکێکی تەنها بۆ خوێندنەوەیە). دەتوانیت خولەکانت وەک ئەوەی پاشەکەوت کراون بخوێنیت، بەڵام هیچ گۆڕانکارییەک کە ئێستا دەیکەیت ناپارێزرێت: پێشکەوتن، مۆڵەتە نوێیەکان، داگرتنەکان و ڕێکخستنەکان. بۆ پاراستنیان بەرنامەکە دابخە، ئەو بوخچەیە و فایلەکانی بۆ خۆت بکە بە نووسراو، پاشان دووبارە بەرنامەکە بکەرەوە.</translation>
    </message>
    <message>
      <source>Continue Read Only</source>
      <translation>بەردەوامبوون بەبێ پاشەکەوتکردن</translation>
    </message>
  </context>
  <context>
    <name>Win</name>
    <message>
      <source>Reset APP</source>
      <translation>گەڕاندنەوەی بەرنامەکە بۆ باری سەرەتایی</translation>
    </message>
    <message>
      <source>DB %1 Error.</source>
      <translation>لە کاتی دەستگەیشتن بە داتابەیسەکەدا هەڵەی %1 ڕوویدا. گەڕاندنەوەی بەرنامەکە بۆ باری سەرەتایی کتێبخانەکە بەتاڵ دەکاتەوە و فایلەکانی خولەکان لەسەر دیسکەکە دەمێننەوە.</translation>
    </message>
    <message>
      <source>Understand</source>
      <translation>تێگەیشتم</translation>
    </message>
    <message>
      <source>Rate Computation.</source>
      <translation>زیادکردنی خێرایی لێدان باری پرۆسێسکردن بە هەمان ڕێژە زیاد دەکات و لەو ئامێرانەی کە پرۆسێسەرێکی لاوازیان هەیە لەوانەیە ببێتە هۆی پچڕانی لێدان.</translation>
    </message>
    <message>
      <source>Close</source>
      <translation>داخستن</translation>
    </message>
    <message>
      <source>Exam Active.</source>
      <translation>تاقیکردنەوەکە هێشتا تەواو نەبووە.</translation>
    </message>
  </context>
  <context>
    <name>WMain</name>
    <message>
      <source>Toggle Sidebar</source>
      <translation>پیشاندان/شاردنەوەی شریتی لاتەنیشت</translation>
    </message>
    <message>
      <source>Player</source>
      <translation>لێدەر</translation>
    </message>
  </context>
  <context>
    <name>WFoot</name>
    <message>
      <source>Play/Pause</source>
      <translation>لێدان/ڕاگرتنی کاتی</translation>
    </message>
    <message>
      <source>Open Sidebar</source>
      <translation>کردنەوەی شریتی لاتەنیشت</translation>
    </message>
    <message>
      <source>Play</source>
      <translation>لێدان</translation>
    </message>
    <message>
      <source>Pause</source>
      <translation>ڕاگرتنی کاتی</translation>
    </message>
    <message>
      <source>Position</source>
      <translation>شوێنی لێدان</translation>
    </message>
  </context>
  <context>
    <name>WGain</name>
    <message>
      <source>Mute/Unmute</source>
      <translation>بێدەنگکردن/دەنگدارکردن</translation>
    </message>
    <message>
      <source>Volume</source>
      <translation>ئاستی دەنگ</translation>
    </message>
  </context>
  <context>
    <name>MLoad</name>
    <message>
      <source>Network Help</source>
      <translation>یارمەتی تۆڕ</translation>
    </message>
  </context>
  <context>
    <name>WHead</name>
    <message>
      <source>Always on Top</source>
      <translation>هەمیشە لە سەرەوە</translation>
    </message>
    <message>
      <source>Minimize</source>
      <translation>بچووککردنەوە</translation>
    </message>
    <message>
      <source>Maximize</source>
      <translation>گەورەکردن</translation>
    </message>
    <message>
      <source>Normalize</source>
      <translation>قەبارەی ئاسایی</translation>
    </message>
    <message>
      <source>Full Screen</source>
      <translation>پڕ بە شاشە</translation>
    </message>
    <message>
      <source>Exit</source>
      <translation>دەرچوون</translation>
    </message>
  </context>
  <context>
    <name>MError</name>
    <message>
      <source>Redownload</source>
      <translation>داگرتنەوە</translation>
    </message>
    <message>
      <source>Retry</source>
      <translation>هەوڵدانەوە</translation>
    </message>
    <message>
      <source>Go to Exam</source>
      <translation>چوون بۆ تاقیکردنەوە</translation>
    </message>
    <message>
      <source>Support</source>
      <translation>پشتگیریی پاکێج</translation>
    </message>
    <message>
      <source>Err Help</source>
      <translation>یارمەتی هەڵە</translation>
    </message>
    <message>
      <source>Net Help</source>
      <translation>یارمەتی هەڵەی تۆڕ</translation>
    </message>
    <message>
      <source>App DL</source>
      <translation>داگرتنی وەشانی نوێ</translation>
    </message>
    <message>
      <source>App UpNew.</source>
      <translation>وەشانێکی نوێی بەرنامەکە بەردەستە.</translation>
    </message>
    <message>
      <source>App Aduio %1.</source>
      <translation>هەڵەی %1 لە لێدانی دەنگدا.</translation>
    </message>
    <message>
      <source>App Exam.</source>
      <translation>تۆ تاقیکردنەوەی پێشمەرجی ئەم بەشەت تێنەپەڕاندووە.</translation>
    </message>
    <message>
      <source>File Open %1.</source>
      <translation>لە کاتی کردنەوەی فایلەکەدا هەڵەی %1 ڕوویدا.</translation>
    </message>
    <message>
      <source>File Read %1.</source>
      <translation>لە کاتی خوێندنەوەی فایلەکەدا هەڵەی %1 ڕوویدا.</translation>
    </message>
    <message>
      <source>File Write %1.</source>
      <translation>لە کاتی نووسینی فایلەکەدا هەڵەی %1 ڕوویدا.</translation>
    </message>
    <message>
      <source>File Space %1 &lt; %2.</source>
      <translation>لانیکەم %2 مێگابایت لە شوێنی درایڤی %1 بەتاڵ بکەرەوە.</translation>
    </message>
    <message>
      <source>Lcn Offline %1.</source>
      <translation>هەڵەی تۆڕی %1 لە کاتی نوێکردنەوەدا. دەتوانیت بەبێ ئینتەرنێت بەکاری بهێنیت، بەڵام لەوانەیە زانیارییەکان کۆن بن.</translation>
    </message>
    <message>
      <source>App UpReq.</source>
      <translation>ئەم وەشانەی بەرنامەکە چیتر پشتگیری ناکرێت، تکایە وەشانە نوێیەکە دابگرە و دایبمەزرێنە.</translation>
    </message>
    <message>
      <source>DL Unknown.</source>
      <translation>ئەم فایلە لەلایەن بڵاوکەرەوەکەوە بارنەکراوە یان لە ڕاژەکار سڕاوەتەوە.</translation>
    </message>
    <message>
      <source>DL UpReq.</source>
      <translation>لێدانی ئەم فایلە پێویستی بە وەشانێکی نوێتری بەرنامەکە هەیە.</translation>
    </message>
    <message>
      <source>DL Incomplete.</source>
      <translation>ئەم فایلە هێشتا بە تەواوی بارنەکراوە.</translation>
    </message>
    <message>
      <source>DL Limited.</source>
      <translation>دەستگەیشتن بەم بەشە بەهۆی یەکێک لە هۆکارەکانی وەک تێنەپەڕاندنی تاقیکردنەوەی پێشمەرج، نەدانی قیستەکان یان... ناکرێت. بۆ زانیاریی زیاتر پەیوەندی بە پشتگیرییەوە بکە.</translation>
    </message>
    <message>
      <source>Unknown Error %1-%2.</source>
      <translation>هەڵەیەکی نەناسراو %1-%2 ڕوویدا.</translation>
    </message>
    <message>
      <source>App Play %1.</source>
      <translation>لە کاتی لێدانی فایلەکەدا هەڵەی %1 ڕوویدا.</translation>
    </message>
    <message>
      <source>Exam Damaged.</source>
      <translation>ئەم تاقیکردنەوەیە ناکرێت: وەسفەکەی لە خولەکەدا تێکچووە. بۆ یارمەتی پەیوەندی بە پشتگیرییەوە بکە.</translation>
    </message>
    <message>
      <source>Not Course Medium.</source>
      <translation>ئەم فایلە فایلی خولێک نییە کە بەرنامەکە بتوانێت لێی بدات. دووبارە دایبگرەوە؛ ئەگەر کێشەکە مایەوە، پەیوەندی بە پشتگیرییەوە بکە.</translation>
    </message>
    <message>
      <source>Engine Missing.</source>
      <translation>لێدان دەست پێ ناکات: بەشێک لە لێدەرەکە نییە یان تێکچووە. تکایە لێدەرەکە دووبارە دابمەزرێنە.</translation>
    </message>
  </context>
  <context>
    <name>License</name>
    <message>
      <source>License Unreadable.</source>
      <translation>ئەم فایلە مۆڵەتی خول نییە.</translation>
    </message>
    <message>
      <source>License Invalid.</source>
      <translation>ئەم مۆڵەتی خولە تێکچووە یان ناتەواوە.</translation>
    </message>
    <message>
      <source>License Open %1.</source>
      <translation>فایلی مۆڵەت نەکرایەوە: %1</translation>
    </message>
    <message>
      <source>License Store %1.</source>
      <translation>خولەکە زیاد نەکرا بۆ کتێبخانە: %1</translation>
    </message>
  </context>
  <context>
    <name>WPane</name>
    <message>
      <source>Back to Courses</source>
      <translation>گەڕانەوە بۆ خولەکان</translation>
    </message>
  </context>
  <context>
    <name>WSPane</name>
    <message>
      <source>Close Search</source>
      <translation>داخستنی گەڕان</translation>
    </message>
    <message>
      <source>Search</source>
      <translation>گەڕان</translation>
    </message>
  </context>
  <context>
    <name>WMedia</name>
    <message>
      <source>Add to Download List</source>
      <translation>زیادکردن بۆ لیستی داگرتن</translation>
    </message>
    <message>
      <source>Delete File</source>
      <translation>سڕینەوەی فایل</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>هەڵوەشاندنەوە</translation>
    </message>
    <message>
      <source>Delete %1 File?</source>
      <translation>دڵنیایت دەتەوێت فایلەکانی %1 بسڕیتەوە؟</translation>
    </message>
  </context>
  <context>
    <name>SCourses</name>
    <message>
      <source>Courses List</source>
      <translation>لیستی خولەکان</translation>
    </message>
    <message>
      <source>Scheduled Downloads</source>
      <translation>داگرتنە خشتەکراوەکان</translation>
    </message>
    <message>
      <source>Settings</source>
      <translation>ڕێکخستنەکان</translation>
    </message>
    <message>
      <source>Add Course</source>
      <translation>زیادکردنی خول</translation>
    </message>
  </context>
  <context>
    <name>WCourse</name>
    <message>
      <source>Support Page</source>
      <translation>پەڕەی پشتگیریی پاکێج</translation>
    </message>
    <message>
      <source>Download Page</source>
      <translation>پەڕەی داگرتن</translation>
    </message>
    <message>
      <source>Show Storage Location</source>
      <translation>پیشاندانی شوێنی هەڵگرتن</translation>
    </message>
    <message>
      <source>Change Storage Location</source>
      <translation>گۆڕینی شوێنی هەڵگرتن</translation>
    </message>
    <message>
      <source>Delete Files</source>
      <translation>سڕینەوەی فایلەکان</translation>
    </message>
    <message>
      <source>Delete Course</source>
      <translation>سڕینەوەی خول</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>هەڵوەشاندنەوە</translation>
    </message>
    <message>
      <source>Copy</source>
      <translation>لەبەرگرتنەوە</translation>
    </message>
    <message>
      <source>OK</source>
      <translation>باشە</translation>
    </message>
    <message>
      <source>Choose New Location</source>
      <translation>شوێنی نوێ هەڵبژێرە</translation>
    </message>
    <message>
      <source>Delete %1 Course?</source>
      <translation>سڕینەوەی خولەکە فایلەکانی ناسڕێتەوە. دڵنیایت دەتەوێت %1 بسڕیتەوە؟</translation>
    </message>
    <message>
      <source>Delete Refused %1.</source>
      <translation>بوخچەی %1 ڕێڕەوێکی تەواو نییە، بۆیە فایلەکانی خولەکە تێیدا نادۆزرێنەوە و نەسڕانەوە.</translation>
    </message>
    <message>
      <source>Delete %1 Files In %2?</source>
      <translation>دڵنیایت دەتەوێت فایلەکانی %1 لە بوخچەی %2 بسڕیتەوە؟ فایلەکانی تری ئەو بوخچەیە دەمێننەوە.</translation>
    </message>
  </context>
  <context>
    <name>WSide</name>
    <message>
      <source>Scheduled Downloads</source>
      <translation>داگرتنە خشتەکراوەکان</translation>
    </message>
    <message>
      <source>Settings</source>
      <translation>ڕێکخستنەکان</translation>
    </message>
    <message>
      <source>OK</source>
      <translation>باشە</translation>
    </message>
    <message>
      <source>Import Later.</source>
      <translation>خولەکان زیادکران بۆ کتێبخانەکەت و کاتێک خولە کراوەکە دادەخەیت لە لیستی خولەکاندا دەردەکەون.</translation>
    </message>
  </context>
  <context>
    <name>SImport</name>
    <message>
      <source>Scheduled Downloads</source>
      <translation>داگرتنە خشتەکراوەکان</translation>
    </message>
    <message>
      <source>Settings</source>
      <translation>ڕێکخستنەکان</translation>
    </message>
    <message>
      <source>Add Courses</source>
      <translation>زیادکردنی خولەکان</translation>
    </message>
    <message>
      <source>Library Empty.</source>
      <translation>هێشتا هیچ خولێک لە کتێبخانەکەتدا نییە.</translation>
    </message>
    <message>
      <source>Import Intro.</source>
      <translation>خولەکان لەگەڵ فایلێکی مۆڵەت لە بڵاوکەرەوەکەیانەوە دێن. فایلەکە بکەرەوە بۆ ئەوەی خولەکانی زیاد بکرێن بۆ کتێبخانەکەت.</translation>
    </message>
    <message>
      <source>Open License File</source>
      <translation>کردنەوەی فایلی مۆڵەت</translation>
    </message>
    <message>
      <source>Drop Hint.</source>
      <translation>هەروەها دەتوانیت فایلێکی مۆڵەت ڕابکێشیت و لەسەر ئەم پەنجەرەیە دایبنێیت.</translation>
    </message>
    <message>
      <source>Open License</source>
      <translation>کردنەوەی مۆڵەتی خول</translation>
    </message>
    <message>
      <source>License Files</source>
      <translation>مۆڵەتەکانی خول</translation>
    </message>
    <message>
      <source>All Files</source>
      <translation>هەموو فایلەکان</translation>
    </message>
  </context>
  <context>
    <name>Downloader</name>
    <message>
      <source>Error %1 while downloading from %2</source>
      <translation>هەڵەی %1 لە کاتی داگرتن لە %2ەوە</translation>
    </message>
  </context>
  <context>
    <name>SDownloads</name>
    <message>
      <source>Download List</source>
      <translation>لیستی داگرتن</translation>
    </message>
    <message>
      <source>Reset Errors</source>
      <translation>پاککردنەوەی هەڵەکان</translation>
    </message>
    <message>
      <source>Pause/Download</source>
      <translation>ڕاگرتنی کاتی/داگرتن</translation>
    </message>
    <message>
      <source>Downloads Help</source>
      <translation>یارمەتی داگرتن</translation>
    </message>
    <message>
      <source>Downloads Off.</source>
      <translation>&lt;div style="margin-bottom:2px;"&gt;&lt;b&gt;داگرتنی خشتەکراو ناچالاکە.&lt;/b&gt;&lt;/div&gt;&lt;br/&gt;&lt;div&gt;بۆ چالاککردنی داگرتنی خشتەکراو، کاتی دەستپێک و کۆتایی داگرتن لە ڕێکخستنەکانی بەرنامەکەدا دیاری بکە.&lt;/div&gt;</translation>
    </message>
    <message>
      <source>Downloads Empty.</source>
      <translation>&lt;div style="margin-bottom:2px;"&gt;&lt;b&gt;هیچ فایلێک بۆ لیستی داگرتن زیاد نەکراوە.&lt;/b&gt;&lt;/div&gt;&lt;br/&gt;&lt;div&gt;بۆ زیادکردنی فایلێک بۆ لیستی داگرتن، کلیکی ڕاستی لەسەر بکە و «زیادکردن بۆ لیستی داگرتن» هەڵبژێرە.&lt;/div&gt;</translation>
    </message>
  </context>
  <context>
    <name>WDownload</name>
    <message>
      <source>File Space.</source>
      <translation>شوێنی پێویست لەسەر دیسکەکە نەبوو بۆ پاشەکەوتکردنی فایلەکە.</translation>
    </message>
    <message>
      <source>File Open %1.</source>
      <translation>لە کاتی کردنەوەی فایلەکەدا هەڵەی %1 ڕوویدا.</translation>
    </message>
    <message>
      <source>File Write %1.</source>
      <translation>لە کاتی نووسینی فایلەکەدا هەڵەی %1 ڕوویدا.</translation>
    </message>
    <message>
      <source>DL Limited.</source>
      <translation>دەستگەیشتن بەم بەشە بەهۆی یەکێک لە هۆکارەکانی وەک تێنەپەڕاندنی تاقیکردنەوەی پێشمەرج، نەدانی قیستەکان یان... ناکرێت. بۆ زانیاریی زیاتر پەیوەندی بە پشتگیرییەوە بکە.</translation>
    </message>
    <message>
      <source>Delete</source>
      <translation>لابردن لە لیستی داگرتن</translation>
    </message>
  </context>
  <context>
    <name>MExam</name>
    <message>
      <source>Start Exam</source>
      <translation>دەستپێکردنی تاقیکردنەوە</translation>
    </message>
    <message>
      <source>End Exam</source>
      <translation>کۆتاییهێنان بە تاقیکردنەوە</translation>
    </message>
    <message>
      <source>Exam Server Error.</source>
      <translation>› پەیوەندی بە ڕاژەکارەوە نەکرا.</translation>
    </message>
    <message>
      <source>Exam Time Over.</source>
      <translation>› کاتی تاقیکردنەوە تەواو بوو.</translation>
    </message>
    <message>
      <source>Exam Passed %1 %2.</source>
      <translation>› وەڵامی دروست بۆ %1 لە %2 پرسیار، نمرەی پێویست بەدەست هات.</translation>
    </message>
    <message>
      <source>Exam Failed %1 %2.</source>
      <translation>› وەڵامی دروست بۆ %1 لە %2 پرسیار، نمرەی پێویست بەدەست نەهات.</translation>
    </message>
    <message>
      <source>Exam Retake After %1</source>
      <translation>› دووبارە بەشداریکردن لە تاقیکردنەوە دوای: %1</translation>
    </message>
    <message>
      <source>Exam Is Passed</source>
      <translation>تێپەڕێنراوە</translation>
    </message>
    <message>
      <source>Exam Is Prerequisite</source>
      <translation>پێشمەرجی بابەتەکانی دواتر</translation>
    </message>
    <message>
      <source>Exam Pass Mark %1</source>
      <translation>نمرەی پێویست: %1٪</translation>
    </message>
    <message>
      <source>Exam Retake %1</source>
      <translation>دووبارە بەشداریکردن: دوای %1</translation>
    </message>
    <message numerus="yes">
      <source>Exam Length %n</source>
      <translation>
        <numerusform>ماوەی تاقیکردنەوە: %n خولەک</numerusform>
      </translation>
    </message>
    <message numerus="yes">
      <source>Exam Minutes %n</source>
      <translation>
        <numerusform>%n خولەک</numerusform>
      </translation>
    </message>
    <message numerus="yes">
      <source>Exam Hours %n</source>
      <translation>
        <numerusform>%n کاتژمێر</numerusform>
      </translation>
    </message>
    <message numerus="yes">
      <source>Exam Days %n</source>
      <translation>
        <numerusform>%n ڕۆژ</numerusform>
      </translation>
    </message>
  </context>
  <context>
    <name>SSettings</name>
    <message>
      <source>Settings</source>
      <translation>ڕێکخستنەکان</translation>
    </message>
    <message>
      <source>Settings Help</source>
      <translation>یارمەتی ڕێکخستنەکان</translation>
    </message>
    <message>
      <source>General Settings</source>
      <translation>ڕێکخستنە گشتییەکان</translation>
    </message>
    <message>
      <source>Language</source>
      <translation>زمان</translation>
    </message>
    <message>
      <source>Continue Playback</source>
      <translation>بەردەوامبوونی لێدان لە کاتی دەستپێکردنی ڤیدیۆ</translation>
    </message>
    <message>
      <source>Pause on Focus Lost</source>
      <translation>ڕاگرتنی کاتی و بەردەوامبوون بەپێی فۆکەسی پەنجەرە</translation>
    </message>
    <message>
      <source>Night Download</source>
      <translation>داگرتنی شەوانە</translation>
    </message>
    <message>
      <source>From</source>
      <translation>لە</translation>
    </message>
    <message>
      <source>Till</source>
      <translation>تا</translation>
    </message>
    <message>
      <source>Dl Warn.</source>
      <translation>بەرنامەکە دەبێت لەم ماوەیەدا کراوە بێت.</translation>
    </message>
    <message>
      <source>Network Settings</source>
      <translation>ڕێکخستنەکانی تۆڕ</translation>
    </message>
    <message>
      <source>Buffer</source>
      <translation>بافەر</translation>
    </message>
    <message>
      <source>Download Low Complexity File</source>
      <translation>داگرتنی فایلی سووکتر</translation>
    </message>
    <message>
      <source>Video Settings</source>
      <translation>ڕێکخستنەکانی ڤیدیۆ</translation>
    </message>
    <message>
      <source>Render Video Using GPU</source>
      <translation>پیشاندانی ڤیدیۆ بە پرۆسێسەری گرافیک</translation>
    </message>
    <message>
      <source>High</source>
      <translation>بەرز</translation>
    </message>
    <message>
      <source>Medium</source>
      <translation>مامناوەند</translation>
    </message>
    <message>
      <source>Low</source>
      <translation>نزم</translation>
    </message>
    <message>
      <source>Quality</source>
      <translation>کوالیتی</translation>
    </message>
    <message>
      <source>Audio Settings</source>
      <translation>ڕێکخستنەکانی دەنگ</translation>
    </message>
    <message>
      <source>Device</source>
      <translation>ئامێری دەنگ</translation>
    </message>
    <message>
      <source>Sample Type</source>
      <translation>جۆری نموونە</translation>
    </message>
    <message>
      <source>Sample Rate</source>
      <translation>ڕێژەی نموونە</translation>
    </message>
    <message>
      <source>Mono Audio</source>
      <translation>دەنگی مۆنۆ</translation>
    </message>
    <message>
      <source>Amplify Audio</source>
      <translation>بەهێزکردنی دەنگ</translation>
    </message>
    <message>
      <source>Reset Database</source>
      <translation>گەڕاندنەوەی داتابەیسی بەرنامەکە بۆ باری سەرەتایی</translation>
    </message>
    <message>
      <source>Later</source>
      <translation>دواتر</translation>
    </message>
    <message>
      <source>Restart</source>
      <translation>دەستپێکردنەوە</translation>
    </message>
    <message>
      <source>Language Change Restart.</source>
      <translation>زمانە نوێیەکە دوای دەستپێکردنەوەی بەرنامەکە جێبەجێ دەبێت.</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>هەڵوەشاندنەوە</translation>
    </message>
    <message>
      <source>Reset Database?</source>
      <translation>گەڕاندنەوە بۆ باری سەرەتایی بەرنامەکە بە کتێبخانەیەکی بەتاڵ دەست پێدەکاتەوە: خولە تۆمارکراوەکان لە لیستەکە دەردەچن و فایلەکانیان لەسەر دیسکەکە دەمێننەوە. کتێبخانەی ئێستا ناسڕێتەوە، بەڵکو لە بوخچەی داتای بەرنامەکەدا لەگەڵ دوایین کتێبخانە گەڕێندراوەکان لاوە دادەنرێت. دڵنیایت دەتەوێت بەرنامەکە بگەڕێنیتەوە بۆ باری سەرەتایی؟</translation>
    </message>
  </context>
  <context>
    <name>WRate</name>
    <message>
      <source>Playback Speed</source>
      <translation>خێرایی لێدان</translation>
    </message>
  </context>
  <context>
    <name>QGuiApplication</name>
    <message>
      <source>QT_LAYOUT_DIRECTION</source>
      <translation>RTL</translation>
    </message>
  </context>
</TS>
