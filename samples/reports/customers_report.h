// The customers report's class: customers by state, a page header, one
// line per customer, each state's count and balance under its customers and
// the totals of all states at the end. Pages follow one another while
// customers remain. customers.jrp renders it for the browser (or the
// output window), tofile.js into customers.htm.
class CustomersReport extends Report {
   this.title = "Customers by state";
   // The report orders the rows by state itself (autoSort), keeping the
   // query's order by name within each state.
   with (this.customers = new Query()) {
      sql = "select * from customers.dbf order by NAME";
      active = true;
   }

   this.page1 = new PageTemplate(this);
   this.page1.color = "white";
   this.page1.marginTop = 720;
   this.page1.marginBottom = 720;
   this.heading = new HTML(this.page1);
   this.heading.top = 0;
   this.heading.left = 0;
   this.heading.width = 9000;
   this.heading.height = 400;
   this.heading.text = "<b>Customers by state</b>";

   this.source = new StreamSource(this);
   this.source.rowset = this.customers.rowset;
   this.byState = new Group(this.source);
   this.byState.groupBy = "STATE";

   this.frame = new StreamFrame(this.page1);
   this.frame.top = 500;
   this.frame.left = 0;
   this.frame.width = 9000;
   this.frame.height = 3000;
   this.frame.streamSource = this.source;

   this.stateHead = new HTML(this.byState.headerBand);
   this.byState.headerBand.height = 300;
   this.stateHead.top = 0;
   this.stateHead.width = 9000;
   this.stateHead.height = 300;
   this.stateHead.text = {|| "<b>State " + this.form.customers.rowset.fields["STATE"].value + "</b>"};

   this.source.detailBand.height = 260;
   this.name = new HTML(this.source.detailBand);
   this.name.top = 0;
   this.name.left = 200;
   this.name.width = 4000;
   this.name.height = 260;
   this.name.text = {|| this.form.customers.rowset.fields["NAME"].value};
   this.city = new HTML(this.source.detailBand);
   this.city.top = 0;
   this.city.left = 4300;
   this.city.width = 2500;
   this.city.height = 260;
   this.city.text = {|| this.form.customers.rowset.fields["CITY"].value};
   this.balance = new HTML(this.source.detailBand);
   this.balance.top = 0;
   this.balance.left = 6900;
   this.balance.width = 2000;
   this.balance.height = 260;
   this.balance.alignHorizontal = 2;
   this.balance.text = {|| str(this.form.customers.rowset.fields["BALANCE"].value, 10, 2)};

   this.byState.footerBand.height = 300;
   this.stateTotal = new HTML(this.byState.footerBand);
   this.stateTotal.top = 0;
   this.stateTotal.width = 9000;
   this.stateTotal.height = 300;
   this.stateTotal.alignHorizontal = 2;
   this.stateTotal.text = {|| str(this.parent.parent.agCount({|| this.parent.rowset.fields["CUSTNO"].value}), 4) + " customers, balance " + str(this.parent.parent.agSum({|| this.parent.rowset.fields["BALANCE"].value}), 10, 2)};

   this.reportGroup.footerBand.height = 400;
   this.grandTotal = new HTML(this.reportGroup.footerBand);
   this.grandTotal.top = 100;
   this.grandTotal.width = 9000;
   this.grandTotal.height = 300;
   this.grandTotal.alignHorizontal = 2;
   this.grandTotal.text = {|| "<b>All states: " + str(this.parent.parent.agCount({|| this.parent.source.rowset.fields["CUSTNO"].value}), 4) + " customers, balance " + str(this.parent.parent.agSum({|| this.parent.source.rowset.fields["BALANCE"].value}), 10, 2) + "</b>"};

   this.firstPageTemplate = this.page1;
}
