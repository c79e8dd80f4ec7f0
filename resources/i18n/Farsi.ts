<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa">
  <context>
    <name>Main</name>
    <message>
      <source>direction</source>
      <translation>rtl</translation>
    </message>
    <message>
      <source>DbErr.</source>
      <translation>پایگاه دادهٔ برنامه باز نشد.</translation>
    </message>
    <message>
      <source>Close APP</source>
      <translation>بستن برنامه</translation>
    </message>
    <message>
      <source>OK</source>
      <translation>تأیید</translation>
    </message>
    <message>
      <source>Restart Failed.</source>
      <translation>راه‌اندازی مجدد برنامه انجام نشد. لطفاً خودتان آن را باز کنید.</translation>
    </message>
    <message>
      <source>Library Read Only %1.</source>
      <translation>کتابخانهٔ شما ذخیره نمی‌شود: پوشهٔ %1 یا فایل کتابخانه در آن قابل نوشتن نیست (فقط‌خواندنی است، مال کاربر دیگری است یا روی دیسکی فقط‌خواندنی است). دوره‌هایتان را همان‌طور که ذخیره شده‌اند می‌توانید بخوانید، اما هیچ تغییری که اکنون بدهید نگه داشته نمی‌شود: پیشرفت، مجوزهای تازه، دانلودها و تنظیمات. برای نگه داشتن آن‌ها برنامه را ببندید، آن پوشه و فایل‌هایش را برای خودتان قابل نوشتن کنید و دوباره برنامه را اجرا کنید.</translation>
    </message>
    <message>
      <source>Continue Read Only</source>
      <translation>ادامه بدون ذخیره</translation>
    </message>
  </context>
  <context>
    <name>Win</name>
    <message>
      <source>Reset APP</source>
      <translation>بازنشانی برنامه</translation>
    </message>
    <message>
      <source>DB %1 Error.</source>
      <translation>هنگام دسترسی به پایگاه داده خطای %1 رخ داد. بازنشانی برنامه کتابخانه را خالی می‌کند و فایل‌های دوره‌ها روی دیسک می‌مانند.</translation>
    </message>
    <message>
      <source>Understand</source>
      <translation>متوجه شدم</translation>
    </message>
    <message>
      <source>Rate Computation.</source>
      <translation>افزایش سرعت پخش بار پردازشی را به همان نسبت بالا می‌برد و در دستگاه‌هایی با پردازندهٔ ضعیف ممکن است باعث قطع شدن پخش شود.</translation>
    </message>
    <message>
      <source>Close</source>
      <translation>بستن</translation>
    </message>
    <message>
      <source>Exam Active.</source>
      <translation>آزمون هنوز تمام نشده است.</translation>
    </message>
  </context>
  <context>
    <name>WMain</name>
    <message>
      <source>Toggle Sidebar</source>
      <translation>نمایش/پنهان کردن نوار کناری</translation>
    </message>
    <message>
      <source>Player</source>
      <translation>پخش‌کننده</translation>
    </message>
  </context>
  <context>
    <name>WFoot</name>
    <message>
      <source>Play/Pause</source>
      <translation>پخش/مکث</translation>
    </message>
    <message>
      <source>Open Sidebar</source>
      <translation>باز کردن نوار کناری</translation>
    </message>
    <message>
      <source>Play</source>
      <translation>پخش</translation>
    </message>
    <message>
      <source>Pause</source>
      <translation>مکث</translation>
    </message>
    <message>
      <source>Position</source>
      <translation>موقعیت</translation>
    </message>
  </context>
  <context>
    <name>WGain</name>
    <message>
      <source>Mute/Unmute</source>
      <translation>قطع/وصل صدا</translation>
    </message>
    <message>
      <source>Volume</source>
      <translation>میزان صدا</translation>
    </message>
  </context>
  <context>
    <name>MLoad</name>
    <message>
      <source>Network Help</source>
      <translation>راهنمای شبکه</translation>
    </message>
  </context>
  <context>
    <name>WHead</name>
    <message>
      <source>Always on Top</source>
      <translation>همیشه در بالا</translation>
    </message>
    <message>
      <source>Minimize</source>
      <translation>کوچک کردن</translation>
    </message>
    <message>
      <source>Maximize</source>
      <translation>بزرگ کردن</translation>
    </message>
    <message>
      <source>Normalize</source>
      <translation>اندازهٔ عادی</translation>
    </message>
    <message>
      <source>Full Screen</source>
      <translation>تمام‌صفحه</translation>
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
      <translation>دانلود دوباره</translation>
    </message>
    <message>
      <source>Retry</source>
      <translation>تلاش دوباره</translation>
    </message>
    <message>
      <source>Go to Exam</source>
      <translation>رفتن به آزمون</translation>
    </message>
    <message>
      <source>Support</source>
      <translation>پشتیبانی بسته</translation>
    </message>
    <message>
      <source>Err Help</source>
      <translation>راهنمای خطا</translation>
    </message>
    <message>
      <source>Net Help</source>
      <translation>راهنمای خطای شبکه</translation>
    </message>
    <message>
      <source>App DL</source>
      <translation>دانلود نسخهٔ جدید</translation>
    </message>
    <message>
      <source>App UpNew.</source>
      <translation>نسخهٔ جدید برنامه در دسترس است.</translation>
    </message>
    <message>
      <source>App Aduio %1.</source>
      <translation>خطای %1 در پخش صدا.</translation>
    </message>
    <message>
      <source>App Exam.</source>
      <translation>شما آزمون پیش‌نیاز این بخش را نگذرانده‌اید.</translation>
    </message>
    <message>
      <source>File Open %1.</source>
      <translation>هنگام باز کردن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
      <source>File Read %1.</source>
      <translation>هنگام خواندن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
      <source>File Write %1.</source>
      <translation>هنگام نوشتن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
      <source>File Space %1 &lt; %2.</source>
      <translation>دست‌کم %2 مگابایت از فضای درایو %1 را آزاد کنید.</translation>
    </message>
    <message>
      <source>Lcn Offline %1.</source>
      <translation>خطای شبکه %1 هنگام به‌روزرسانی. می‌توانید به‌صورت آفلاین استفاده کنید، اما ممکن است اطلاعات قدیمی باشد.</translation>
    </message>
    <message>
      <source>App UpReq.</source>
      <translation>این نسخه از برنامه دیگر پشتیبانی نمی‌شود، لطفاً نسخهٔ جدید را دانلود و نصب کنید.</translation>
    </message>
    <message>
      <source>DL Unknown.</source>
      <translation>این فایل توسط ناشر بارگذاری نشده یا از سرور حذف شده است.</translation>
    </message>
    <message>
      <source>DL UpReq.</source>
      <translation>پخش این فایل به نسخهٔ جدیدتری از برنامه نیاز دارد.</translation>
    </message>
    <message>
      <source>DL Incomplete.</source>
      <translation>این فایل هنوز به‌طور کامل بارگذاری نشده است.</translation>
    </message>
    <message>
      <source>DL Limited.</source>
      <translation>دسترسی به این بخش به یکی از دلایلی مانند نگذراندن آزمون پیش‌نیاز، پرداخت‌نکردن اقساط یا... ممکن نیست. برای اطلاعات بیشتر با پشتیبانی تماس بگیرید.</translation>
    </message>
    <message>
      <source>Unknown Error %1-%2.</source>
      <translation>خطای ناشناخته %1-%2 رخ داد.</translation>
    </message>
    <message>
      <source>App Play %1.</source>
      <translation>هنگام پخش فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
      <source>Exam Damaged.</source>
      <translation>این آزمون قابل برگزاری نیست: شرح آن در دوره خراب است. برای کمک با پشتیبانی تماس بگیرید.</translation>
    </message>
    <message>
      <source>Not Course Medium.</source>
      <translation>این فایل، فایل دوره‌ای نیست که برنامه بتواند پخش کند. آن را دوباره دانلود کنید؛ اگر مشکل برطرف نشد، با پشتیبانی تماس بگیرید.</translation>
    </message>
    <message>
      <source>Engine Missing.</source>
      <translation>پخش آغاز نمی‌شود: بخشی از پخش‌کننده وجود ندارد یا آسیب دیده است. لطفاً پخش‌کننده را دوباره نصب کنید.</translation>
    </message>
  </context>
  <context>
    <name>License</name>
    <message>
      <source>License Unreadable.</source>
      <translation>این فایل مجوز دوره نیست.</translation>
    </message>
    <message>
      <source>License Invalid.</source>
      <translation>این مجوز دوره خراب یا ناقص است.</translation>
    </message>
    <message>
      <source>License Open %1.</source>
      <translation>فایل مجوز باز نشد: %1</translation>
    </message>
    <message>
      <source>License Store %1.</source>
      <translation>دوره به کتابخانه افزوده نشد: %1</translation>
    </message>
  </context>
  <context>
    <name>WPane</name>
    <message>
      <source>Back to Courses</source>
      <translation>بازگشت به دوره‌ها</translation>
    </message>
  </context>
  <context>
    <name>WSPane</name>
    <message>
      <source>Close Search</source>
      <translation>بستن جستجو</translation>
    </message>
    <message>
      <source>Search</source>
      <translation>جستجو</translation>
    </message>
  </context>
  <context>
    <name>WMedia</name>
    <message>
      <source>Add to Download List</source>
      <translation>افزودن به فهرست دانلود</translation>
    </message>
    <message>
      <source>Delete File</source>
      <translation>حذف فایل</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>انصراف</translation>
    </message>
    <message>
      <source>Delete %1 File?</source>
      <translation>آیا مطمئن هستید که می‌خواهید فایل‌های %1 را حذف کنید؟</translation>
    </message>
  </context>
  <context>
    <name>SCourses</name>
    <message>
      <source>Courses List</source>
      <translation>فهرست دوره‌ها</translation>
    </message>
    <message>
      <source>Scheduled Downloads</source>
      <translation>دانلودهای زمان‌بندی‌شده</translation>
    </message>
    <message>
      <source>Settings</source>
      <translation>تنظیمات</translation>
    </message>
    <message>
      <source>Add Course</source>
      <translation>افزودن دوره</translation>
    </message>
  </context>
  <context>
    <name>WCourse</name>
    <message>
      <source>Support Page</source>
      <translation>صفحهٔ پشتیبانی بسته</translation>
    </message>
    <message>
      <source>Download Page</source>
      <translation>صفحهٔ دانلود</translation>
    </message>
    <message>
      <source>Show Storage Location</source>
      <translation>نمایش محل ذخیره</translation>
    </message>
    <message>
      <source>Change Storage Location</source>
      <translation>تغییر محل ذخیره</translation>
    </message>
    <message>
      <source>Delete Files</source>
      <translation>حذف فایل‌ها</translation>
    </message>
    <message>
      <source>Delete Course</source>
      <translation>حذف دوره</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>انصراف</translation>
    </message>
    <message>
      <source>Copy</source>
      <translation>کپی</translation>
    </message>
    <message>
      <source>OK</source>
      <translation>تأیید</translation>
    </message>
    <message>
      <source>Choose New Location</source>
      <translation>محل جدید را انتخاب کنید</translation>
    </message>
    <message>
      <source>Delete %1 Course?</source>
      <translation>حذف دوره فایل‌های آن را حذف نمی‌کند. آیا مطمئن هستید که می‌خواهید %1 را حذف کنید؟</translation>
    </message>
    <message>
      <source>Delete Refused %1.</source>
      <translation>پوشهٔ %1 یک مسیر کامل نیست، بنابراین فایل‌های دوره در آن پیدا نمی‌شوند و حذف نشدند.</translation>
    </message>
    <message>
      <source>Delete %1 Files In %2?</source>
      <translation>آیا مطمئن هستید که می‌خواهید فایل‌های %1 را از پوشهٔ %2 حذف کنید؟ فایل‌های دیگر این پوشه می‌مانند.</translation>
    </message>
  </context>
  <context>
    <name>WSide</name>
    <message>
      <source>Scheduled Downloads</source>
      <translation>دانلودهای زمان‌بندی‌شده</translation>
    </message>
    <message>
      <source>Settings</source>
      <translation>تنظیمات</translation>
    </message>
    <message>
      <source>OK</source>
      <translation>تأیید</translation>
    </message>
    <message>
      <source>Import Later.</source>
      <translation>دوره‌ها به کتابخانهٔ شما افزوده شدند و پس از بستن دوره‌ای که باز است، در فهرست دوره‌ها دیده می‌شوند.</translation>
    </message>
  </context>
  <context>
    <name>SImport</name>
    <message>
      <source>Scheduled Downloads</source>
      <translation>دانلودهای زمان‌بندی‌شده</translation>
    </message>
    <message>
      <source>Settings</source>
      <translation>تنظیمات</translation>
    </message>
    <message>
      <source>Add Courses</source>
      <translation>افزودن دوره‌ها</translation>
    </message>
    <message>
      <source>Library Empty.</source>
      <translation>هنوز دوره‌ای در کتابخانهٔ شما نیست.</translation>
    </message>
    <message>
      <source>Import Intro.</source>
      <translation>دوره‌ها همراه با یک فایل مجوز از ناشرشان می‌آیند. فایل را باز کنید تا دوره‌های آن به کتابخانهٔ شما افزوده شوند.</translation>
    </message>
    <message>
      <source>Open License File</source>
      <translation>باز کردن فایل مجوز</translation>
    </message>
    <message>
      <source>Drop Hint.</source>
      <translation>همچنین می‌توانید فایل مجوز را روی این پنجره رها کنید.</translation>
    </message>
    <message>
      <source>Open License</source>
      <translation>باز کردن مجوز دوره</translation>
    </message>
    <message>
      <source>License Files</source>
      <translation>مجوزهای دوره</translation>
    </message>
    <message>
      <source>All Files</source>
      <translation>همه فایل‌ها</translation>
    </message>
  </context>
  <context>
    <name>Downloader</name>
    <message>
      <source>Error %1 while downloading from %2</source>
      <translation>خطای %1 هنگام دانلود از %2</translation>
    </message>
  </context>
  <context>
    <name>SDownloads</name>
    <message>
      <source>Download List</source>
      <translation>فهرست دانلود</translation>
    </message>
    <message>
      <source>Reset Errors</source>
      <translation>بازنشانی خطاها</translation>
    </message>
    <message>
      <source>Pause/Download</source>
      <translation>مکث/دانلود</translation>
    </message>
    <message>
      <source>Downloads Help</source>
      <translation>راهنمای دانلود</translation>
    </message>
    <message>
      <source>Downloads Off.</source>
      <translation>&lt;div style="margin-bottom:2px;"&gt;&lt;b&gt;دانلود زمان‌بندی‌شده غیرفعال است.&lt;/b&gt;&lt;/div&gt;&lt;br/&gt;&lt;div&gt;برای فعال کردن دانلود زمان‌بندی‌شده، ساعت شروع و پایان دانلود را در تنظیمات برنامه تعیین کنید.&lt;/div&gt;</translation>
    </message>
    <message>
      <source>Downloads Empty.</source>
      <translation>&lt;div style="margin-bottom:2px;"&gt;&lt;b&gt;هیچ فایلی به فهرست دانلود افزوده نشده است.&lt;/b&gt;&lt;/div&gt;&lt;br/&gt;&lt;div&gt;برای افزودن فایل به فهرست دانلود، روی آن کلیک راست کنید و «افزودن به فهرست دانلود» را برگزینید.&lt;/div&gt;</translation>
    </message>
  </context>
  <context>
    <name>WDownload</name>
    <message>
      <source>File Space.</source>
      <translation>فضای کافی روی دیسک برای ذخیرهٔ فایل وجود نداشت.</translation>
    </message>
    <message>
      <source>File Open %1.</source>
      <translation>هنگام باز کردن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
      <source>File Write %1.</source>
      <translation>هنگام نوشتن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
      <source>DL Limited.</source>
      <translation>دسترسی به این بخش به یکی از دلایلی مانند نگذراندن آزمون پیش‌نیاز، پرداخت‌نکردن اقساط یا... ممکن نیست. برای اطلاعات بیشتر با پشتیبانی تماس بگیرید.</translation>
    </message>
    <message>
      <source>Delete</source>
      <translation>حذف از فهرست دانلود</translation>
    </message>
  </context>
  <context>
    <name>MExam</name>
    <message>
      <source>Start Exam</source>
      <translation>شروع آزمون</translation>
    </message>
    <message>
      <source>End Exam</source>
      <translation>پایان آزمون</translation>
    </message>
    <message>
      <source>Exam Server Error.</source>
      <translation>› ارتباط با سرور برقرار نشد.</translation>
    </message>
    <message>
      <source>Exam Time Over.</source>
      <translation>› زمان آزمون پایان یافت.</translation>
    </message>
    <message>
      <source>Exam Passed %1 %2.</source>
      <translation>› پاسخ صحیح به %1 از %2 سوال، حداقل نمره کسب شد.</translation>
    </message>
    <message>
      <source>Exam Failed %1 %2.</source>
      <translation>› پاسخ صحیح به %1 از %2 سوال، حداقل نمره کسب نشد.</translation>
    </message>
    <message>
      <source>Exam Retake After %1</source>
      <translation>› شرکت مجدد در آزمون پس از: %1</translation>
    </message>
    <message>
      <source>Exam Is Passed</source>
      <translation>گذرانده شده</translation>
    </message>
    <message>
      <source>Exam Is Prerequisite</source>
      <translation>پیش نیاز مطالب بعدی</translation>
    </message>
    <message>
      <source>Exam Pass Mark %1</source>
      <translation>حداقل درصد صحیح: %1</translation>
    </message>
    <message>
      <source>Exam Retake %1</source>
      <translation>شرکت مجدد: %1</translation>
    </message>
    <message numerus="yes">
      <source>Exam Length %n</source>
      <translation>
        <numerusform>مدت آزمون: %n دقیقه</numerusform>
      </translation>
    </message>
    <message numerus="yes">
      <source>Exam Minutes %n</source>
      <translation>
        <numerusform>%n دقیقه</numerusform>
      </translation>
    </message>
    <message numerus="yes">
      <source>Exam Hours %n</source>
      <translation>
        <numerusform>%n ساعت</numerusform>
      </translation>
    </message>
    <message numerus="yes">
      <source>Exam Days %n</source>
      <translation>
        <numerusform>%n روز</numerusform>
      </translation>
    </message>
  </context>
  <context>
    <name>SSettings</name>
    <message>
      <source>Settings</source>
      <translation>تنظیمات</translation>
    </message>
    <message>
      <source>Settings Help</source>
      <translation>راهنمای تنظیمات</translation>
    </message>
    <message>
      <source>General Settings</source>
      <translation>تنظیمات عمومی</translation>
    </message>
    <message>
      <source>Language</source>
      <translation>زبان</translation>
    </message>
    <message>
      <source>Continue Playback</source>
      <translation>ادامهٔ پخش از جای قبلی هنگام شروع ویدیو</translation>
    </message>
    <message>
      <source>Pause on Focus Lost</source>
      <translation>مکث با ترک پنجره و ادامه با بازگشت به آن</translation>
    </message>
    <message>
      <source>Night Download</source>
      <translation>دانلود شبانه</translation>
    </message>
    <message>
      <source>From</source>
      <translation>از</translation>
    </message>
    <message>
      <source>Till</source>
      <translation>تا</translation>
    </message>
    <message>
      <source>Dl Warn.</source>
      <translation>برنامه باید در این بازهٔ زمانی باز باشد.</translation>
    </message>
    <message>
      <source>Network Settings</source>
      <translation>تنظیمات شبکه</translation>
    </message>
    <message>
      <source>Buffer</source>
      <translation>بافر</translation>
    </message>
    <message>
      <source>Download Low Complexity File</source>
      <translation>دانلود فایل سبک‌تر</translation>
    </message>
    <message>
      <source>Video Settings</source>
      <translation>تنظیمات ویدیو</translation>
    </message>
    <message>
      <source>Render Video Using GPU</source>
      <translation>نمایش ویدیو با پردازندهٔ گرافیکی</translation>
    </message>
    <message>
      <source>High</source>
      <translation>بالا</translation>
    </message>
    <message>
      <source>Medium</source>
      <translation>متوسط</translation>
    </message>
    <message>
      <source>Low</source>
      <translation>پایین</translation>
    </message>
    <message>
      <source>Quality</source>
      <translation>کیفیت</translation>
    </message>
    <message>
      <source>Audio Settings</source>
      <translation>تنظیمات صدا</translation>
    </message>
    <message>
      <source>Device</source>
      <translation>خروجی</translation>
    </message>
    <message>
      <source>Sample Type</source>
      <translation>نوع نمونه</translation>
    </message>
    <message>
      <source>Sample Rate</source>
      <translation>نرخ نمونه‌برداری</translation>
    </message>
    <message>
      <source>Mono Audio</source>
      <translation>صدای مونو</translation>
    </message>
    <message>
      <source>Amplify Audio</source>
      <translation>تقویت صدا</translation>
    </message>
    <message>
      <source>Reset Database</source>
      <translation>بازنشانی پایگاه دادهٔ برنامه</translation>
    </message>
    <message>
      <source>Later</source>
      <translation>بعداً</translation>
    </message>
    <message>
      <source>Restart</source>
      <translation>راه‌اندازی مجدد</translation>
    </message>
    <message>
      <source>Language Change Restart.</source>
      <translation>زبان جدید پس از راه‌اندازی مجدد برنامه اعمال می‌شود.</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>انصراف</translation>
    </message>
    <message>
      <source>Reset Database?</source>
      <translation>بازنشانی، برنامه را با کتابخانه‌ای خالی آغاز می‌کند: دوره‌های ثبت‌شده از فهرست بیرون می‌روند و فایل‌هایشان روی دیسک می‌مانند. کتابخانهٔ کنونی حذف نمی‌شود و در پوشهٔ داده‌های برنامه، کنار آخرین کتابخانه‌های بازنشانده، کنار گذاشته می‌شود. آیا از بازنشانی برنامه مطمئن هستید؟</translation>
    </message>
  </context>
  <context>
    <name>WRate</name>
    <message>
      <source>Playback Speed</source>
      <translation>سرعت پخش</translation>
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
