// Orders: a small bookkeeping run. Orders are objects of two classes, kept
// in an array; their due dates are worked out with the Date class; the
// report is written to a text file in the temporary folder (TMPDIR, else
// /tmp) and read back from there. The File class creates files under
// upper-case names, as the system always has.

class Order(customer, amount, day, month, year) {
   this.customer = customer
   this.amount = amount
   this.placed = new Date(year, month - 1, day)
   function due() {
      // Thirty days to pay; the Date class carries into the next month.
      var d = new Date(this.placed.getYear(), this.placed.getMonth(), this.placed.getDate())
      d.setDate(d.getDate() + 30)
      return d
   }
   function line() { return this.customer + " owes " + this.amount + " by " + dateText(this.due()) }
}

class RushOrder(customer, amount, day, month, year) extends Order(customer, amount, day, month, year) {
   function due() {
      var d = super::due()
      d.setDate(d.getDate() - 23)  // a week instead of a month
      return d
   }
   function line() { return super::line() + " (rush)" }
}

function dateText(d)
{
   return "" + d.getYear() + "-" + (d.getMonth() + 1) + "-" + d.getDate()
}

orders = new Array()
orders.add(new Order("Ada", 120, 15, 1, 2024))
orders.add(new RushOrder("Brook", 75, 28, 2, 2024))
orders.add(new Order("Cyd", 42, 20, 12, 2024))

folder = _sys.env.getEnv("TMPDIR")
if (folder == "") folder = "/tmp"
report = folder + "/VELMORA-ORDERS.TXT"

out = new File()
out.create(report)
total = 0
for (i = 0; i < orders.length; i++) {
   out.puts(orders[i].line())
   total += orders[i].amount
}
out.puts("" + orders.length + " orders, " + total + " in all")
out.close()

? "Report written to " + report + ":"
back = new File()
back.open(report)
while (!back.eof()) ? "  " + back.gets()
back.close()
