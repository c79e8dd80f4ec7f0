<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
  <context>
    <name>Main</name>
    <message>
      <source>DbErr.</source>
      <translation>تعذّر فتح قاعدة بيانات البرنامج.</translation>
    </message>
    <message>
      <source>Close APP</source>
      <translation>إغلاق البرنامج</translation>
    </message>
    <message>
      <source>OK</source>
      <translation>حسنًا</translation>
    </message>
    <message>
      <source>Restart Failed.</source>
      <translation>تعذّرت إعادة تشغيل البرنامج. يرجى فتحه بنفسك.</translation>
    </message>
    <message>
      <source>direction</source>
      <translation>rtl</translation>
    </message>
    <message>
      <source>Library Read Only %1.</source>
      <translation>لا يمكن حفظ مكتبتك: المجلد %1 أو ملف المكتبة فيه غير قابل للكتابة (للقراءة فقط، أو يملكه مستخدم آخر، أو على قرص للقراءة فقط). يمكنك دراسة دوراتك كما حُفظت، لكن لن يُحفظ شيء مما تغيّره الآن: التقدم والتراخيص الجديدة والتنزيلات والإعدادات. لحفظها أغلق البرنامج، واجعل ذلك المجلد وملفاته قابلة للكتابة لك، ثم شغّله من جديد.</translation>
    </message>
    <message>
      <source>Continue Read Only</source>
      <translation>المتابعة دون حفظ</translation>
    </message>
  </context>
  <context>
    <name>Win</name>
    <message>
      <source>Reset APP</source>
      <translation>إعادة ضبط البرنامج</translation>
    </message>
    <message>
      <source>DB %1 Error.</source>
      <translation>حدث الخطأ %1 أثناء الوصول إلى قاعدة البيانات. إعادة ضبط البرنامج تُفرغ المكتبة، وتبقى ملفات الدورات على القرص.</translation>
    </message>
    <message>
      <source>Understand</source>
      <translation>فهمت</translation>
    </message>
    <message>
      <source>Rate Computation.</source>
      <translation>تؤدي زيادة سرعة التشغيل إلى زيادة عبء المعالجة بالنسبة نفسها، وقد تسبب تقطّع التشغيل في الأجهزة ذات المعالج الضعيف.</translation>
    </message>
    <message>
      <source>Close</source>
      <translation>إغلاق</translation>
    </message>
    <message>
      <source>Exam Active.</source>
      <translation>لم ينتهِ الاختبار بعد.</translation>
    </message>
  </context>
  <context>
    <name>WMain</name>
    <message>
      <source>Toggle Sidebar</source>
      <translation>إظهار/إخفاء الشريط الجانبي</translation>
    </message>
    <message>
      <source>Player</source>
      <translation>المشغل</translation>
    </message>
  </context>
  <context>
    <name>WFoot</name>
    <message>
      <source>Play/Pause</source>
      <translation>تشغيل/إيقاف مؤقت</translation>
    </message>
    <message>
      <source>Open Sidebar</source>
      <translation>فتح الشريط الجانبي</translation>
    </message>
    <message>
      <source>Play</source>
      <translation>تشغيل</translation>
    </message>
    <message>
      <source>Pause</source>
      <translation>إيقاف مؤقت</translation>
    </message>
    <message>
      <source>Position</source>
      <translation>الموضع</translation>
    </message>
  </context>
  <context>
    <name>WGain</name>
    <message>
      <source>Mute/Unmute</source>
      <translation>كتم/إلغاء كتم الصوت</translation>
    </message>
    <message>
      <source>Volume</source>
      <translation>مستوى الصوت</translation>
    </message>
  </context>
  <context>
    <name>MLoad</name>
    <message>
      <source>Network Help</source>
      <translation>مساعدة حول الشبكة</translation>
    </message>
  </context>
  <context>
    <name>WHead</name>
    <message>
      <source>Always on Top</source>
      <translation>دائمًا في المقدمة</translation>
    </message>
    <message>
      <source>Minimize</source>
      <translation>تصغير</translation>
    </message>
    <message>
      <source>Maximize</source>
      <translation>تكبير</translation>
    </message>
    <message>
      <source>Normalize</source>
      <translation>استعادة الحجم</translation>
    </message>
    <message>
      <source>Full Screen</source>
      <translation>ملء الشاشة</translation>
    </message>
    <message>
      <source>Exit</source>
      <translation>خروج</translation>
    </message>
  </context>
  <context>
    <name>MError</name>
    <message>
      <source>Redownload</source>
      <translation>إعادة التنزيل</translation>
    </message>
    <message>
      <source>Retry</source>
      <translation>إعادة المحاولة</translation>
    </message>
    <message>
      <source>Go to Exam</source>
      <translation>الذهاب إلى الاختبار</translation>
    </message>
    <message>
      <source>Support</source>
      <translation>دعم الحزمة</translation>
    </message>
    <message>
      <source>Err Help</source>
      <translation>مساعدة حول الخطأ</translation>
    </message>
    <message>
      <source>Net Help</source>
      <translation>مساعدة حول خطأ الشبكة</translation>
    </message>
    <message>
      <source>App DL</source>
      <translation>تنزيل الإصدار الجديد</translation>
    </message>
    <message>
      <source>App UpNew.</source>
      <translation>يتوفر إصدار جديد من البرنامج.</translation>
    </message>
    <message>
      <source>App Aduio %1.</source>
      <translation>حدث الخطأ %1 أثناء تشغيل الصوت.</translation>
    </message>
    <message>
      <source>App Exam.</source>
      <translation>لم تجتز الاختبار المطلوب مسبقًا لهذا الجزء.</translation>
    </message>
    <message>
      <source>File Open %1.</source>
      <translation>حدث الخطأ %1 أثناء فتح الملف.</translation>
    </message>
    <message>
      <source>File Read %1.</source>
      <translation>حدث الخطأ %1 أثناء قراءة الملف.</translation>
    </message>
    <message>
      <source>File Write %1.</source>
      <translation>حدث الخطأ %1 أثناء كتابة الملف.</translation>
    </message>
    <message>
      <source>File Space %1 &lt; %2.</source>
      <translation>حرّر مساحة لا تقل عن %2 ميغابايت على القرص %1.</translation>
    </message>
    <message>
      <source>Lcn Offline %1.</source>
      <translation>خطأ الشبكة %1 أثناء التحديث. يمكنك مواصلة الاستخدام دون اتصال، لكن قد تكون البيانات قديمة.</translation>
    </message>
    <message>
      <source>App UpReq.</source>
      <translation>لم يعد هذا الإصدار من البرنامج مدعومًا، يرجى تنزيل الإصدار الجديد وتثبيته.</translation>
    </message>
    <message>
      <source>DL Unknown.</source>
      <translation>لم يرفع الناشر هذا الملف بعد، أو أنه حذفه من الخادم.</translation>
    </message>
    <message>
      <source>DL UpReq.</source>
      <translation>يتطلب تشغيل هذا الملف إصدارًا أحدث من البرنامج.</translation>
    </message>
    <message>
      <source>DL Incomplete.</source>
      <translation>لم يكتمل رفع هذا الملف بعد.</translation>
    </message>
    <message>
      <source>DL Limited.</source>
      <translation>لا يمكن الوصول إلى هذا المحتوى لأحد الأسباب مثل عدم اجتياز الاختبار المطلوب مسبقًا أو عدم دفع الأقساط أو... تواصل مع الدعم لمزيد من المعلومات.</translation>
    </message>
    <message>
      <source>Unknown Error %1-%2.</source>
      <translation>حدث خطأ غير معروف %1-%2.</translation>
    </message>
    <message>
      <source>App Play %1.</source>
      <translation>حدث الخطأ %1 أثناء تشغيل الملف.</translation>
    </message>
    <message>
      <source>Exam Damaged.</source>
      <translation>لا يمكن أداء هذا الاختبار: وصفه في الدورة تالف. تواصل مع الدعم للمساعدة.</translation>
    </message>
    <message>
      <source>Not Course Medium.</source>
      <translation>هذا الملف ليس ملف دورة يستطيع البرنامج تشغيله. نزّله مرة أخرى، وإذا استمرت المشكلة فتواصل مع الدعم.</translation>
    </message>
    <message>
      <source>Engine Missing.</source>
      <translation>لا يمكن بدء التشغيل: جزء من المشغل مفقود أو تالف. يرجى تثبيت المشغل مرة أخرى.</translation>
    </message>
  </context>
  <context>
    <name>License</name>
    <message>
      <source>License Unreadable.</source>
      <translation>هذا الملف ليس ترخيص دورة.</translation>
    </message>
    <message>
      <source>License Invalid.</source>
      <translation>ترخيص الدورة هذا تالف أو غير مكتمل.</translation>
    </message>
    <message>
      <source>License Open %1.</source>
      <translation>تعذّر فتح ملف الترخيص: %1</translation>
    </message>
    <message>
      <source>License Store %1.</source>
      <translation>تعذّرت إضافة الدورة إلى المكتبة: %1</translation>
    </message>
  </context>
  <context>
    <name>WPane</name>
    <message>
      <source>Back to Courses</source>
      <translation>العودة إلى الدورات</translation>
    </message>
  </context>
  <context>
    <name>WSPane</name>
    <message>
      <source>Close Search</source>
      <translation>إغلاق البحث</translation>
    </message>
    <message>
      <source>Search</source>
      <translation>بحث</translation>
    </message>
  </context>
  <context>
    <name>WMedia</name>
    <message>
      <source>Add to Download List</source>
      <translation>إضافة إلى قائمة التنزيل</translation>
    </message>
    <message>
      <source>Delete File</source>
      <translation>حذف الملف</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>إلغاء</translation>
    </message>
    <message>
      <source>Delete %1 File?</source>
      <translation>هل أنت متأكد من أنك تريد حذف ملفات %1؟</translation>
    </message>
  </context>
  <context>
    <name>SCourses</name>
    <message>
      <source>Courses List</source>
      <translation>قائمة الدورات</translation>
    </message>
    <message>
      <source>Scheduled Downloads</source>
      <translation>التنزيلات المجدولة</translation>
    </message>
    <message>
      <source>Settings</source>
      <translation>الإعدادات</translation>
    </message>
    <message>
      <source>Add Course</source>
      <translation>إضافة دورة</translation>
    </message>
  </context>
  <context>
    <name>WCourse</name>
    <message>
      <source>Support Page</source>
      <translation>صفحة دعم الحزمة</translation>
    </message>
    <message>
      <source>Download Page</source>
      <translation>صفحة التنزيل</translation>
    </message>
    <message>
      <source>Show Storage Location</source>
      <translation>إظهار مكان التخزين</translation>
    </message>
    <message>
      <source>Change Storage Location</source>
      <translation>تغيير مكان التخزين</translation>
    </message>
    <message>
      <source>Delete Files</source>
      <translation>حذف الملفات</translation>
    </message>
    <message>
      <source>Delete Course</source>
      <translation>حذف الدورة</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>إلغاء</translation>
    </message>
    <message>
      <source>Copy</source>
      <translation>نسخ</translation>
    </message>
    <message>
      <source>OK</source>
      <translation>حسنًا</translation>
    </message>
    <message>
      <source>Choose New Location</source>
      <translation>اختر المكان الجديد</translation>
    </message>
    <message>
      <source>Delete %1 Course?</source>
      <translation>حذف الدورة لا يحذف ملفاتها. هل أنت متأكد من أنك تريد حذف %1؟</translation>
    </message>
    <message>
      <source>Delete Refused %1.</source>
      <translation>المجلد %1 ليس مسارًا كاملًا، لذلك لا يمكن العثور على ملفات الدورة فيه ولم تُحذف.</translation>
    </message>
    <message>
      <source>Delete %1 Files In %2?</source>
      <translation>هل أنت متأكد من أنك تريد حذف ملفات %1 من المجلد %2؟ تبقى الملفات الأخرى في هذا المجلد.</translation>
    </message>
  </context>
  <context>
    <name>WSide</name>
    <message>
      <source>Scheduled Downloads</source>
      <translation>التنزيلات المجدولة</translation>
    </message>
    <message>
      <source>Settings</source>
      <translation>الإعدادات</translation>
    </message>
    <message>
      <source>OK</source>
      <translation>حسنًا</translation>
    </message>
    <message>
      <source>Import Later.</source>
      <translation>أُضيفت الدورات إلى مكتبتك، وستظهر في قائمة الدورات عند إغلاق الدورة المفتوحة.</translation>
    </message>
  </context>
  <context>
    <name>SImport</name>
    <message>
      <source>Scheduled Downloads</source>
      <translation>التنزيلات المجدولة</translation>
    </message>
    <message>
      <source>Settings</source>
      <translation>الإعدادات</translation>
    </message>
    <message>
      <source>Add Courses</source>
      <translation>إضافة دورات</translation>
    </message>
    <message>
      <source>Library Empty.</source>
      <translation>لا توجد دورات في مكتبتك بعد.</translation>
    </message>
    <message>
      <source>Import Intro.</source>
      <translation>تصل الدورات مع ملف ترخيص من ناشرها. افتح الملف لإضافة دوراته إلى مكتبتك.</translation>
    </message>
    <message>
      <source>Open License File</source>
      <translation>فتح ملف الترخيص</translation>
    </message>
    <message>
      <source>Drop Hint.</source>
      <translation>يمكنك أيضًا إفلات ملف الترخيص على هذه النافذة.</translation>
    </message>
    <message>
      <source>Open License</source>
      <translation>فتح ترخيص دورة</translation>
    </message>
    <message>
      <source>License Files</source>
      <translation>تراخيص الدورات</translation>
    </message>
    <message>
      <source>All Files</source>
      <translation>كل الملفات</translation>
    </message>
  </context>
  <context>
    <name>Downloader</name>
    <message>
      <source>Error %1 while downloading from %2</source>
      <translation>خطأ %1 أثناء التنزيل من %2</translation>
    </message>
  </context>
  <context>
    <name>SDownloads</name>
    <message>
      <source>Download List</source>
      <translation>قائمة التنزيل</translation>
    </message>
    <message>
      <source>Reset Errors</source>
      <translation>مسح الأخطاء</translation>
    </message>
    <message>
      <source>Pause/Download</source>
      <translation>إيقاف مؤقت/تنزيل</translation>
    </message>
    <message>
      <source>Downloads Help</source>
      <translation>مساعدة حول التنزيل</translation>
    </message>
    <message>
      <source>Downloads Off.</source>
      <translation>&lt;div style="margin-bottom:2px;"&gt;&lt;b&gt;التنزيل المجدول معطّل.&lt;/b&gt;&lt;/div&gt;&lt;br/&gt;&lt;div&gt;لتفعيل التنزيل المجدول، حدّد وقت بدء التنزيل وانتهائه في إعدادات البرنامج.&lt;/div&gt;</translation>
    </message>
    <message>
      <source>Downloads Empty.</source>
      <translation>&lt;div style="margin-bottom:2px;"&gt;&lt;b&gt;لم تتم إضافة أي ملف إلى قائمة التنزيل.&lt;/b&gt;&lt;/div&gt;&lt;br/&gt;&lt;div&gt;لإضافة ملف إلى قائمة التنزيل، انقر عليه بزر الفأرة الأيمن واختر «إضافة إلى قائمة التنزيل».&lt;/div&gt;</translation>
    </message>
  </context>
  <context>
    <name>WDownload</name>
    <message>
      <source>File Space.</source>
      <translation>لم تكن هناك مساحة كافية على القرص لحفظ الملف.</translation>
    </message>
    <message>
      <source>File Open %1.</source>
      <translation>حدث الخطأ %1 أثناء فتح الملف.</translation>
    </message>
    <message>
      <source>File Write %1.</source>
      <translation>حدث الخطأ %1 أثناء كتابة الملف.</translation>
    </message>
    <message>
      <source>DL Limited.</source>
      <translation>لا يمكن الوصول إلى هذا المحتوى لأحد الأسباب مثل عدم اجتياز الاختبار المطلوب مسبقًا أو عدم دفع الأقساط أو... تواصل مع الدعم لمزيد من المعلومات.</translation>
    </message>
    <message>
      <source>Delete</source>
      <translation>حذف من قائمة التنزيل</translation>
    </message>
  </context>
  <context>
    <name>MExam</name>
    <message>
      <source>Start Exam</source>
      <translation>بدء الاختبار</translation>
    </message>
    <message>
      <source>End Exam</source>
      <translation>إنهاء الاختبار</translation>
    </message>
    <message>
      <source>Exam Server Error.</source>
      <translation>› تعذّر الاتصال بالخادم.</translation>
    </message>
    <message>
      <source>Exam Time Over.</source>
      <translation>› انتهى وقت الاختبار.</translation>
    </message>
    <message>
      <source>Exam Passed %1 %2.</source>
      <translation>› الإجابات الصحيحة: %1 من %2، وقد بلغتَ الحد الأدنى للنجاح.</translation>
    </message>
    <message>
      <source>Exam Failed %1 %2.</source>
      <translation>› الإجابات الصحيحة: %1 من %2، ولم تبلغ الحد الأدنى للنجاح.</translation>
    </message>
    <message>
      <source>Exam Retake After %1</source>
      <translation>› إعادة الاختبار بعد: %1</translation>
    </message>
    <message>
      <source>Exam Is Passed</source>
      <translation>تم اجتيازه</translation>
    </message>
    <message>
      <source>Exam Is Prerequisite</source>
      <translation>مطلوب للأجزاء التالية</translation>
    </message>
    <message>
      <source>Exam Pass Mark %1</source>
      <translation>الحد الأدنى للنجاح: %1٪</translation>
    </message>
    <message>
      <source>Exam Retake %1</source>
      <translation>إعادة الاختبار: بعد %1</translation>
    </message>
    <message numerus="yes">
      <source>Exam Length %n</source>
      <translation>
        <numerusform>مدة الاختبار: %n دقيقة</numerusform>
        <numerusform>مدة الاختبار: دقيقة واحدة</numerusform>
        <numerusform>مدة الاختبار: دقيقتان</numerusform>
        <numerusform>مدة الاختبار: %n دقائق</numerusform>
        <numerusform>مدة الاختبار: %n دقيقة</numerusform>
        <numerusform>مدة الاختبار: %n دقيقة</numerusform>
      </translation>
    </message>
    <message numerus="yes">
      <source>Exam Minutes %n</source>
      <translation>
        <numerusform>%n دقيقة</numerusform>
        <numerusform>دقيقة واحدة</numerusform>
        <numerusform>دقيقتين</numerusform>
        <numerusform>%n دقائق</numerusform>
        <numerusform>%n دقيقة</numerusform>
        <numerusform>%n دقيقة</numerusform>
      </translation>
    </message>
    <message numerus="yes">
      <source>Exam Hours %n</source>
      <translation>
        <numerusform>%n ساعة</numerusform>
        <numerusform>ساعة واحدة</numerusform>
        <numerusform>ساعتين</numerusform>
        <numerusform>%n ساعات</numerusform>
        <numerusform>%n ساعة</numerusform>
        <numerusform>%n ساعة</numerusform>
      </translation>
    </message>
    <message numerus="yes">
      <source>Exam Days %n</source>
      <translation>
        <numerusform>%n يوم</numerusform>
        <numerusform>يوم واحد</numerusform>
        <numerusform>يومين</numerusform>
        <numerusform>%n أيام</numerusform>
        <numerusform>%n يومًا</numerusform>
        <numerusform>%n يوم</numerusform>
      </translation>
    </message>
  </context>
  <context>
    <name>SSettings</name>
    <message>
      <source>Settings</source>
      <translation>الإعدادات</translation>
    </message>
    <message>
      <source>Settings Help</source>
      <translation>مساعدة حول الإعدادات</translation>
    </message>
    <message>
      <source>General Settings</source>
      <translation>الإعدادات العامة</translation>
    </message>
    <message>
      <source>Language</source>
      <translation>اللغة</translation>
    </message>
    <message>
      <source>Continue Playback</source>
      <translation>متابعة التشغيل من آخر موضع عند بدء الفيديو</translation>
    </message>
    <message>
      <source>Pause on Focus Lost</source>
      <translation>الإيقاف المؤقت والاستئناف حسب تركيز النافذة</translation>
    </message>
    <message>
      <source>Night Download</source>
      <translation>التنزيل الليلي</translation>
    </message>
    <message>
      <source>From</source>
      <translation>من</translation>
    </message>
    <message>
      <source>Till</source>
      <translation>إلى</translation>
    </message>
    <message>
      <source>Dl Warn.</source>
      <translation>يجب أن يبقى البرنامج مفتوحًا خلال هذه الفترة.</translation>
    </message>
    <message>
      <source>Network Settings</source>
      <translation>إعدادات الشبكة</translation>
    </message>
    <message>
      <source>Buffer</source>
      <translation>التخزين المؤقت</translation>
    </message>
    <message>
      <source>Download Low Complexity File</source>
      <translation>تنزيل الملفات منخفضة التعقيد</translation>
    </message>
    <message>
      <source>Video Settings</source>
      <translation>إعدادات الفيديو</translation>
    </message>
    <message>
      <source>Render Video Using GPU</source>
      <translation>عرض الفيديو باستخدام معالج الرسوميات</translation>
    </message>
    <message>
      <source>High</source>
      <translation>عالية</translation>
    </message>
    <message>
      <source>Medium</source>
      <translation>متوسطة</translation>
    </message>
    <message>
      <source>Low</source>
      <translation>منخفضة</translation>
    </message>
    <message>
      <source>Quality</source>
      <translation>الجودة</translation>
    </message>
    <message>
      <source>Audio Settings</source>
      <translation>إعدادات الصوت</translation>
    </message>
    <message>
      <source>Device</source>
      <translation>جهاز الإخراج</translation>
    </message>
    <message>
      <source>Sample Type</source>
      <translation>نوع العينة</translation>
    </message>
    <message>
      <source>Sample Rate</source>
      <translation>معدل العينة</translation>
    </message>
    <message>
      <source>Mono Audio</source>
      <translation>صوت أحادي</translation>
    </message>
    <message>
      <source>Amplify Audio</source>
      <translation>تضخيم الصوت</translation>
    </message>
    <message>
      <source>Reset Database</source>
      <translation>إعادة ضبط قاعدة بيانات البرنامج</translation>
    </message>
    <message>
      <source>Later</source>
      <translation>لاحقًا</translation>
    </message>
    <message>
      <source>Restart</source>
      <translation>إعادة تشغيل البرنامج</translation>
    </message>
    <message>
      <source>Language Change Restart.</source>
      <translation>ستُطبَّق اللغة الجديدة بعد إعادة تشغيل البرنامج.</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>إلغاء</translation>
    </message>
    <message>
      <source>Reset Database?</source>
      <translation>إعادة الضبط تبدأ البرنامج بمكتبة فارغة: تخرج الدورات المسجلة من القائمة وتبقى ملفاتها على القرص. لا تُحذف المكتبة الحالية، بل تُحفظ جانبًا في مجلد بيانات البرنامج بجانب آخر المكتبات التي أُعيد ضبطها. هل أنت متأكد من أنك تريد إعادة ضبط البرنامج؟</translation>
    </message>
  </context>
  <context>
    <name>WRate</name>
    <message>
      <source>Playback Speed</source>
      <translation>سرعة التشغيل</translation>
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
